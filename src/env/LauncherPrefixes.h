#pragma once
// The Wine prefixes the game may live in when no prefix is set: the places
// Wine and the Linux game launchers keep them, in the order they are searched.
//   $WINEPREFIX, ~/.wine
//   Lutris: the game.prefix of each game file in ~/.config/lutris/games/ and
//           ~/.local/share/lutris/games/, then ~/Games/*
//   Bottles: ~/.local/share/bottles/bottles/* and the Flatpak's
//            ~/.var/app/com.usebottles.bottles/data/bottles/bottles/*
//   Proton: steamapps/compatdata/*/pfx of every Steam library (the Steam root
//           and those its steamapps/libraryfolders.vdf lists), for the roots
//           ~/.steam/steam, ~/.local/share/Steam and the Flatpak's
//   PlayOnLinux: ~/.PlayOnLinux/wineprefix/*
// Folders of one place are taken in name order.
#include <filesystem>
#include <string>
#include <vector>

struct LauncherPrefix {
    std::string launcher;  // "WINEPREFIX", "Wine", "Lutris", "Bottles", "Proton", "PlayOnLinux"
    std::filesystem::path prefix;
};

// Every existing folder of the list above, each once (the first place that
// names a folder keeps it, however it is reached). A launcher file that cannot
// be read is skipped with one debugger line naming it.
std::vector<LauncherPrefix> LauncherPrefixes(const std::filesystem::path& home, const std::string& winePrefixVariable);
// For this user: $HOME and $WINEPREFIX.
std::vector<LauncherPrefix> LauncherPrefixes();
