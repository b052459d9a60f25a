#pragma once
// Where the game was looked for, as lines of text for "info" (English) and the
// settings dialog (Chinese, as every text of the window): none (the setting
// game_dir), the game-path service (a cafe client), the prefix of the setting
// wineprefix, or each launcher's Wine prefix with what its registry names and
// which one was chosen. Looks again on every call.
#include <string>
#include <vector>

enum class SearchWording { kCommandLine, kPlayer };

std::vector<std::string> GameSearchLines(SearchWording wording = SearchWording::kCommandLine);
