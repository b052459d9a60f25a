/*
 * Unpacks an archive in two passes over the same path. The first walks the entries without asking
 * for their data and lets a PackagePolicy judge what they declare; the second opens a new reader
 * and writes the files. One policy object serves both passes, so it still holds what the survey
 * gathered when the entries are extracted. Between the passes the declared total is held against
 * the free space. The first failure ends the work and is returned as an ExtractResult.
 */
#include "download/ExtractZip.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "archive/EntryFileWriter.h"
#include "archive/ExtractEntry.h"
#include "archive/OpenArchiveReader.h"
#include "archive/PackagePolicy.h"
#include "archive/ReadOnlyFile.h"
#include "platform/FreeSpace.h"
#include "platform/TextCodec.h"

namespace {

constexpr size_t kChunkBytes = 256 * 1024;

std::string Native(std::u16string_view path) { return platform::WideToUtf8(path); }

// Turns a reader's state into a result. kNone becomes the empty result, which callers take as
// success, so a finished loop can return this directly.
ExtractResult FromReader(const ArchiveError& error, const ExtractLimits& limits) {
    switch (error.code) {
        case ArchiveErrorCode::kNone:
            return {};
        case ArchiveErrorCode::kEncrypted:
            return ExtractFailed(ExtractFailure::kEncrypted, limits);
        case ArchiveErrorCode::kUnsupportedMethod:
            return ExtractFailed(ExtractFailure::kUnsupportedMethod, limits, error.message);
        // A failed read is told as damage too, and so is a code this switch does not list.
        case ArchiveErrorCode::kDamaged:
        case ArchiveErrorCode::kReadFailed:
            break;
    }
    return ExtractFailed(ExtractFailure::kDamaged, limits);
}

// Every entry as declared, before a byte is written.
ExtractResult SurveyPackage(IArchiveReader& reader, PackagePolicy& policy,
                            const ExtractLimits& limits) {
    ArchiveEntry entry;
    while (reader.Next(entry)) {
        ExtractResult checked = policy.Survey(entry);
        if (checked.failure != ExtractFailure::kNone) return checked;
    }
    // Next gives false at the end and on an error alike. The error is looked at before the count,
    // so that an archive which stops at its first entry keeps its own cause.
    if (reader.Error().code != ArchiveErrorCode::kNone) return FromReader(reader.Error(), limits);
    // An archive without a single entry is not a package.
    if (policy.SurveyedEntries() == 0) return ExtractFailed(ExtractFailure::kDamaged, limits);
    return {};
}

ExtractResult ExtractEntries(IArchiveReader& reader, const std::u16string& destDir,
                             PackagePolicy& policy, const ExtractLimits& limits) {
    EntryFileWriter writer(destDir);
    std::vector<char> buffer(kChunkBytes);
    ArchiveEntry entry;
    while (reader.Next(entry)) {
        const ExtractFailure failure = ExtractEntry(reader, entry, writer, policy, buffer);
        if (failure == ExtractFailure::kNone) continue;
        // A reader that stopped knows better than "damaged" (a method, a password).
        if (failure == ExtractFailure::kDamaged && reader.Error().code != ArchiveErrorCode::kNone)
            return FromReader(reader.Error(), limits);
        return ExtractFailed(failure, limits);
    }
    // The loop also ends when the reader breaks off between entries; only an error code of kNone
    // makes this a success.
    return FromReader(reader.Error(), limits);
}

}  // namespace

ExtractResult ExtractPackage(const std::u16string& zipPath, const std::u16string& destDir,
                             const ExtractLimits& limits) {
    const std::string path = Native(zipPath);
    ArchiveError error;
    std::unique_ptr<IArchiveReader> survey = OpenArchiveReader(path, error);
    if (!survey) return FromReader(error, limits);
    PackagePolicy policy(limits, ReadOnlyFile(path).Size());
    ExtractResult surveyed = SurveyPackage(*survey, policy, limits);
    survey.reset();
    if (surveyed.failure != ExtractFailure::kNone) return surveyed;
    // DeclaredBytes is complete only once the survey has seen every entry, so this step cannot
    // move further up.
    std::string noRoom;
    if (!platform::HasFreeSpace(std::filesystem::path(Native(destDir)), policy.DeclaredBytes(),
                                noRoom))
        return ExtractResult{ExtractFailure::kNoSpace, noRoom};
    // The survey used up its reader, so extraction starts at the first entry with a fresh one and
    // the same policy.
    std::unique_ptr<IArchiveReader> reader = OpenArchiveReader(path, error);
    if (!reader) return FromReader(error, limits);
    return ExtractEntries(*reader, destDir, policy, limits);
}

ExtractResult SurveyPackageFile(const std::u16string& archivePath, const ExtractLimits& limits) {
    const std::string path = Native(archivePath);
    ArchiveError error;
    std::unique_ptr<IArchiveReader> survey = OpenArchiveReader(path, error);
    if (!survey) return FromReader(error, limits);
    PackagePolicy policy(limits, ReadOnlyFile(path).Size());
    return SurveyPackage(*survey, policy, limits);
}

// Keeps only the failure kind; the message is dropped.
ExtractFailure ExtractZipChecked(const std::u16string& zipPath, const std::u16string& destDir) {
    return ExtractPackage(zipPath, destDir, ExtractLimits::FromSettings()).failure;
}

bool ExtractZip(const std::u16string& zipPath, const std::u16string& destDir) {
    return ExtractZipChecked(zipPath, destDir) == ExtractFailure::kNone;
}
