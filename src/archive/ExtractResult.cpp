#include "archive/ExtractResult.h"

#include "platform/Settings.h"

namespace {

uint64_t Megabytes(uint64_t bytes) { return bytes >> 20; }

std::string CauseOf(ExtractFailure failure, const ExtractLimits& limits,
                    const std::string& detail) {
    switch (failure) {
        case ExtractFailure::kNone:
            return {};
        case ExtractFailure::kNoSpace:
            return "no space left";
        case ExtractFailure::kRefusedName:
            return "refused entry name in the archive";
        case ExtractFailure::kWriteFailed:
            return "cannot write the package";
        case ExtractFailure::kTooLarge:
            return "the package unpacks to more than " +
                   std::to_string(Megabytes(limits.maxUnpackedBytes)) + " MB (max_unpacked_mb)";
        case ExtractFailure::kTooManyEntries:
            return "the package has more than " + std::to_string(limits.maxEntries) +
                   " entries (max_package_entries)";
        case ExtractFailure::kLikelyBomb:
            return "an entry inflates more than " + std::to_string(kBombRatio) +
                   " times: likely a zip bomb";
        case ExtractFailure::kCaseClash:
            return "NPK names that differ only in letter case" +
                   (detail.empty() ? "" : ": " + detail);
        case ExtractFailure::kUnsupportedMethod:
            return "the package uses a compression method the program cannot read: " +
                   (detail.empty() ? std::string("unknown") : detail);
        case ExtractFailure::kEncrypted:
            return "the package is password-protected";
        case ExtractFailure::kDamaged:
            break;
    }
    return "damaged archive";
}

}  // namespace

ExtractLimits ExtractLimits::FromSettings() {
    const platform::Settings& settings = platform::Settings::Get();
    return ExtractLimits{settings.MaxUnpackedBytes(), settings.MaxPackageEntries()};
}

ExtractResult ExtractFailed(ExtractFailure failure, const ExtractLimits& limits,
                            const std::string& detail) {
    return {failure, CauseOf(failure, limits, detail)};
}
