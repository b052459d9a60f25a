/*
 * Walks the prefixes in order, keeps a record of each one looked at, even without a game entry,
 * and marks the first whose entry maps to an existing folder.
 */
#include "env/FindGameInPrefixes.h"

#include "env/ReadGameInstallPath.h"
#include "platform/WinePrefix.h"

namespace fs = std::filesystem;

PrefixSearch FindGameInPrefixes(const std::vector<LauncherPrefix>& prefixes, bool stopAtFirst) {
    PrefixSearch search;
    for (const LauncherPrefix& where : prefixes) {
        PrefixLook look{where, {}, {}, false};
        {
            // The scope ends with the block, so it covers just the registry read; the mapping
            // below is given the prefix explicitly.
            platform::ScopedWinePrefix scope(where.prefix);
            look.installPath = ReadGameInstallPath();
        }
        if (!look.installPath.empty()) look.folder = platform::WindowsPathToNative(look.installPath, where.prefix);
        std::error_code ec;
        look.folderExists = !look.folder.empty() && fs::is_directory(look.folder, ec);
        search.looked.push_back(std::move(look));
        if (search.chosen < 0 && search.looked.back().folderExists) {
            search.chosen = static_cast<int>(search.looked.size()) - 1;
            if (stopAtFirst) break;
        }
    }
    return search;
}
