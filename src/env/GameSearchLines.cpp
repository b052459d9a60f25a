/*
 * Describes the game search as text, testing the sources by precedence: a setting or service that
 * decides the place gives one line and returns before any prefix is read. Otherwise the full
 * prefix search runs and gives a heading and one line per prefix.
 */
#include "env/GameSearchLines.h"

#include "env/FindGameInPrefixes.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/MachineIdentity.h"

std::vector<std::string> GameSearchLines() {
    const platform::Settings& settings = platform::Settings::Get();
    if (!settings.game_dir.empty()) return {"game search:    none, the setting game_dir names the folder"};
    if (IsCafeClientInstalled()) return {"game search:    the game-path service (cafe client)"};
    if (!settings.wineprefix.empty())
        return {"game search:    the prefix of the setting wineprefix, " + settings.wineprefix};
    // Passing false keeps the search going past the first match, so prefixes after the chosen one
    // are listed too.
    PrefixSearch search = FindGameInPrefixes(LauncherPrefixes(), false);
    std::vector<std::string> lines;
    lines.push_back("wine prefixes:  " + std::to_string(search.looked.size()) + " looked at" +
                    (search.chosen < 0 ? ", none holds the game" : ""));
    for (size_t i = 0; i < search.looked.size(); ++i) {
        const PrefixLook& look = search.looked[i];
        const std::string path = platform::WideToUtf8(look.installPath);
        // An empty entry also leaves the folder empty, so it is tested first; otherwise it would
        // be reported as a missing drive.
        std::string found = look.installPath.empty() ? "no game entry"
                            : look.folder.empty()    ? path + " (no such drive)"
                                                     : path + " -> " + look.folder.string() +
                                                        (look.folderExists ? "" : " (missing)");
        lines.push_back("  " + look.where.launcher + "  " + look.where.prefix.string() + ": " + found +
                        (static_cast<int>(i) == search.chosen ? "  <- chosen" : ""));
    }
    return lines;
}
