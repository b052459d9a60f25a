#pragma once
// The Wine prefix the game runs in, and how its Windows paths map to ours.
#include <filesystem>
#include <string_view>

namespace platform {

// The setting "wineprefix", else $WINEPREFIX, else ~/.wine; on a thread that
// holds a ScopedWinePrefix, that one's prefix.
std::filesystem::path WinePrefix();

// While alive, WinePrefix() answers `prefix` on the calling thread, so that the
// registry reads of that thread see this prefix's user.reg and system.reg (the
// search for the game reads the launchers' prefixes one after another).
class ScopedWinePrefix {
public:
    explicit ScopedWinePrefix(std::filesystem::path prefix);
    ~ScopedWinePrefix();
    ScopedWinePrefix(const ScopedWinePrefix&) = delete;
    ScopedWinePrefix& operator=(const ScopedWinePrefix&) = delete;

private:
    std::filesystem::path m_saved;
    bool m_hadSaved;
};

// Maps a Windows path such as "C:\Games\DNF" to the Linux path behind the
// prefix's dosdevices ("<prefix>/dosdevices/c:" -> ".../drive_c"). Components
// are matched without regard to letter case where the exact name does not
// exist, as Wine does; "." and ".." are resolved the Windows way (never above
// the drive's root). An absolute Linux path ("/...") is returned as it is.
// Empty when the path has no drive letter or the drive is not mapped.
std::filesystem::path WindowsPathToNative(std::u16string_view windowsPath);
std::filesystem::path WindowsPathToNative(std::u16string_view windowsPath, const std::filesystem::path& prefix);

}  // namespace platform
