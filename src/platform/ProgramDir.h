#pragma once
#include <filesystem>

namespace platform {

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path ProgramDir();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path ConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path DataHome();
// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path CacheHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::filesystem::path StateHome();

}  // namespace platform
