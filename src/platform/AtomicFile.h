#pragma once
#include <filesystem>
#include <string_view>

namespace platform {

// Replaces `file` with `bytes` so that a reader, or a crash at any moment, sees
// either the old content or the new one, never a mix: the bytes go to a
// temporary file beside it, are flushed to disk and renamed over it. Creates the
// folder when missing. False (and `file` unchanged) when any step fails.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform
