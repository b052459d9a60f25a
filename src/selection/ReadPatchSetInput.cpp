/*
 * Turns a share code or the path of a set file into a patch set. The argument is first tested as
 * code text; failing that it is opened as a file, whose contents get the same test before the JSON
 * reader has them.
 */
#include "selection/ReadPatchSetInput.h"

#include "platform/ReadLocalFile.h"
#include "selection/PatchSetFile.h"
#include "selection/ShareCode.h"

bool ReadPatchSetFromFile(const std::filesystem::path& file, PatchSet& set, SetReadError& error) {
    // The two failure returns below do not pass through a decoder, so the set is emptied here.
    set = PatchSet();
    std::string text;
    const platform::LocalFileRead read = platform::ReadLocalFile(file, patchset::kMaxFileBytes, text);
    if (read == platform::LocalFileRead::kTooLarge) {
        error = {SetReadFailure::TooLarge,
                 file.string() + " is larger than " + std::to_string(patchset::kMaxFileBytes >> 10) + " KB"};
        return false;
    }
    if (read != platform::LocalFileRead::kOk) {
        error = {SetReadFailure::Unreadable, file.string() + ": " + platform::LocalFileReadCause(read)};
        return false;
    }
    if (LooksLikeShareCode(text)) return DecodeShareCode(text, set, error);
    return ReadPatchSetFile(text, set, error);
}

bool ReadPatchSetInput(const std::string& codeOrFile, PatchSet& set, SetReadError& error) {
    if (LooksLikeShareCode(codeOrFile)) return DecodeShareCode(codeOrFile, set, error);
    return ReadPatchSetFromFile(codeOrFile, set, error);
}
