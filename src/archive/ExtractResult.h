#pragma once
// What extracting a package may cost, and why an extraction failed, with the
// cause in the words the CLI shows (the window's come from PackageFailurePhrase).
#include <cstdint>
#include <string>

enum class ExtractFailure {
    kNone,
    kDamaged,            // cannot be opened, a broken entry, a CRC or size mismatch
    kRefusedName,        // a name that would leave the folder, or too long
    kNoSpace,            // the disk is full, or too little room before the first byte
    kWriteFailed,        // any other write failure
    kTooLarge,           // more unpacked bytes than the limit
    kTooManyEntries,     // more entries than the limit
    kLikelyBomb,         // an entry inflates beyond the ratio bound
    kCaseClash,          // two NPK names differ only in letter case
    kUnsupportedMethod,  // an entry is compressed with a method no decoder here reads
    kEncrypted,          // an entry needs a password
};

// What one package may cost; FromSettings reads max_unpacked_mb and max_package_entries.
struct ExtractLimits {
    uint64_t maxUnpackedBytes = 0;
    uint64_t maxEntries = 0;
    static ExtractLimits FromSettings();
    bool operator==(const ExtractLimits&) const = default;
};

// An entry may inflate to at most this many times its compressed size once it
// is over kBombFloorBytes: deflate reaches about 1000:1 only on filler, while
// NPK images (mostly compressed already) stay far below 200:1.
constexpr uint64_t kBombRatio = 200;
constexpr uint64_t kBombFloorBytes = uint64_t{1} << 20;

struct ExtractResult {
    ExtractFailure failure = ExtractFailure::kNone;
    std::string cause;  // "damaged archive", "the package is password-protected", ...
};

// The result of `failure`, its cause said with the limits; `detail` (a method's
// name, the clashing names) completes the causes that name something.
ExtractResult ExtractFailed(ExtractFailure failure, const ExtractLimits& limits,
                            const std::string& detail = {});
