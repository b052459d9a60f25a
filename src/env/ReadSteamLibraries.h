#pragma once
// Steam's list of its game libraries, steamapps/libraryfolders.vdf, in Valve's
// KeyValues text format:
//   "libraryfolders" { "0" { "path" "/home/me/.local/share/Steam" ... } "1" { ... } }
// Older clients wrote "LibraryFolders" { "1" "/mnt/games/SteamLibrary" }.
#include <string>
#include <string_view>
#include <vector>

// True with every library path the file lists, in file order (either form;
// the root key's letter case does not matter). False, with a short reason in
// `error`, when the text is not KeyValues: an unclosed quote or brace, a
// stray "}", a key without a value, or nesting deeper than 32 levels.
bool ReadSteamLibraries(std::string_view text, std::vector<std::string>& paths, std::string& error);
