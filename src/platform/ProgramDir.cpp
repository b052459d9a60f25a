/*
 * Finds the program's own folder and the per-user base folders. The environment is read anew on
 * each call, so a changed variable takes effect at once.
 */
#include "platform/ProgramDir.h"

#include <cstdlib>
#include <system_error>

namespace platform {

namespace {
std::filesystem::path HomeDir() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; otherwise the fallback below would become a relative path.
    return home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

std::filesystem::path XdgDir(const char* var, const char* fallback) {
    const char* value = std::getenv(var);
    // Only an absolute value is accepted; a relative or empty one is ignored in favour of the
    // folder under home.
    if (value && *value == '/') return value;
    return HomeDir() / fallback;
}
}  // namespace

std::filesystem::path ProgramDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path ConfigHome() { return XdgDir("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path DataHome() { return XdgDir("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path CacheHome() { return XdgDir("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path StateHome() { return XdgDir("XDG_STATE_HOME", ".local/state"); }

}  // namespace platform
