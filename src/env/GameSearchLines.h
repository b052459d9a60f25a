#pragma once
// Where the game was looked for, as lines of text for "info" and the settings
// dialog: none (the setting game_dir), the game-path service (a cafe client),
// the prefix of the setting wineprefix, or each launcher's Wine prefix with what
// its registry names and which one was chosen. Looks again on every call.
#include <string>
#include <vector>

std::vector<std::string> GameSearchLines();
