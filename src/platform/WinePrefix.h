#pragma once
// The Wine prefix the game runs in, and how its Windows paths map to ours.
#include <filesystem>
#include <string_view>

namespace platform {

// The setting "wineprefix", else $WINEPREFIX, else ~/.wine.
std::filesystem::path WinePrefix();

// Maps a Windows path such as "C:\Games\DNF" to the Linux path behind the
// prefix's dosdevices ("<prefix>/dosdevices/c:" -> ".../drive_c"). Components
// are matched without regard to letter case where the exact name does not
// exist, as Wine does; "." and ".." are resolved the Windows way (never above
// the drive's root). An absolute Linux path ("/...") is returned as it is.
// Empty when the path has no drive letter or the drive is not mapped.
std::filesystem::path WindowsPathToNative(std::u16string_view windowsPath);
std::filesystem::path WindowsPathToNative(std::u16string_view windowsPath, const std::filesystem::path& prefix);

}  // namespace platform
