// "info": where the game was looked for.
#include "cli/CliCommands.h"
#include "env/FindGameInPrefixes.h"
#include "platform/Settings.h"
#include "report/MachineIdentity.h"

void PrintPrefixSearch(CliConsole& console) {
    const platform::Settings& settings = platform::Settings::Get();
    if (!settings.game_dir.empty()) {
        console.Out("game search:    none, the setting game_dir names the folder");
        return;
    }
    if (IsCafeClientInstalled()) {
        console.Out("game search:    the game-path service (cafe client)");
        return;
    }
    if (!settings.wineprefix.empty()) {
        console.Out("game search:    the prefix of the setting wineprefix, " + settings.wineprefix);
        return;
    }
    PrefixSearch search = FindGameInPrefixes(LauncherPrefixes(), false);
    console.Out("wine prefixes:  " + std::to_string(search.looked.size()) + " looked at" +
                (search.chosen < 0 ? ", none holds the game" : ""));
    for (size_t i = 0; i < search.looked.size(); ++i) {
        const PrefixLook& look = search.looked[i];
        std::string found = look.installPath.empty() ? "no game entry"
                            : look.folder.empty()    ? CliConsole::FromWide(look.installPath) + " (no such drive)"
                                                     : CliConsole::FromWide(look.installPath) + " -> " + look.folder.string() +
                                                        (look.folderExists ? "" : " (missing)");
        console.Out("  " + look.where.launcher + "  " + look.where.prefix.string() + ": " + found +
                    (static_cast<int>(i) == search.chosen ? "  <- chosen" : ""));
    }
}
