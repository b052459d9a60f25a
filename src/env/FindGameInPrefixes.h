#pragma once
// Reads the game's registry entry (ReadGameInstallPath) in each of a list of
// Wine prefixes and maps it through that prefix's drives.
#include <filesystem>
#include <string>
#include <vector>

#include "env/LauncherPrefixes.h"

struct PrefixLook {
    LauncherPrefix where;
    std::u16string installPath;     // the entry as written; empty: none
    std::filesystem::path folder;   // mapped through the prefix; empty: no drive for it
    bool folderExists = false;
};

struct PrefixSearch {
    std::vector<PrefixLook> looked;  // in the order looked at
    int chosen = -1;                 // index into `looked` of the first entry naming an existing folder
};

// Looks at the prefixes in order; with `stopAtFirst` the search ends at the
// first one whose entry names an existing folder, else every prefix is looked at.
PrefixSearch FindGameInPrefixes(const std::vector<LauncherPrefix>& prefixes, bool stopAtFirst);
