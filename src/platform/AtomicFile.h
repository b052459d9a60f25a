#pragma once
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace platform {

// The one way this program replaces a file: the bytes go to a temporary file
// beside it (created exclusively), are flushed to disk, renamed over the target,
// and the folder entry is flushed too. A reader, or a crash at any moment, sees
// the old content or the whole new one, never a mix. On failure the target is
// unchanged and the temporary file is gone.
//
// `fill` writes the new content into the open temporary file; false fails the
// replacement.
bool ReplaceFileAtomically(const std::filesystem::path& file, const std::filesystem::path& temp, mode_t mode,
                           const std::function<bool(int fd)>& fill);

// Replaces `file` with `bytes` (temporary name "<file>.tmp.<pid>.<n>"). Creates
// the folder when missing.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode = 0600);

// Replaces `target` with a copy of `source`, through the temporary file `temp`
// (which must be in the target's folder).
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::filesystem::path& temp, mode_t mode = 0644);

}  // namespace platform
