/*
 * Builds the report of the game search as text, choosing one table of phrases and then the first
 * case that applies: a set game folder, the cafe client, a set prefix, or a search of the
 * launchers' prefixes. The first three return a single line without searching. The last gives a
 * summary line followed by one line per prefix.
 */
#include "env/GameSearchLines.h"

#include "env/FindGameInPrefixes.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/MachineIdentity.h"

namespace {

// One phrase in each wording.
struct Words {
    const char* gameDirSet;
    const char* cafe;
    const char* wineprefixSet;
    const char* lookedAt;     // after the count
    const char* noneHoldsIt;
    const char* noEntry;
    const char* noDrive;
    const char* arrow;
    const char* missing;
    const char* chosen;
    const char* colon;
};

// The values are matched to the fields of Words by position, so both tables must follow its order.
// Spaces and punctuation belong to the phrases, as the lines are joined without separators.
const Words kCommandLine = {"game search:    none, the setting game_dir names the folder",
                            "game search:    the game-path service (cafe client)",
                            "game search:    the prefix of the setting wineprefix, ",
                            " looked at",
                            ", none holds the game",
                            "no game entry",
                            " (no such drive)",
                            " -> ",
                            " (missing)",
                            "  <- chosen",
                            ": "};

// The count stands directly before the fourth phrase here too, so that phrase has to read on from
// a number.
const Words kPlayer = {"游戏目录由设置 game_dir 指定，不再查找",
                       "通过网吧客户端的游戏路径服务查找游戏",
                       "在设置 wineprefix 指定的 Wine 前缀中查找：",
                       " 个 Wine 前缀已查看",
                       "，都没有找到游戏",
                       "没有游戏的注册表项",
                       "（没有这个盘符）",
                       " → ",
                       "（不存在）",
                       "  ← 已选用",
                       "："};

}  // namespace

std::vector<std::string> GameSearchLines(SearchWording wording) {
    const Words& w = wording == SearchWording::kPlayer ? kPlayer : kCommandLine;
    const platform::Settings& settings = platform::Settings::Get();
    if (!settings.game_dir.empty()) return {w.gameDirSet};
    if (IsCafeClientInstalled()) return {w.cafe};
    if (!settings.wineprefix.empty()) return {w.wineprefixSet + settings.wineprefix};
    // With false the search goes on past the first match, so the lines cover every prefix while
    // `chosen` still marks the first existing folder.
    PrefixSearch search = FindGameInPrefixes(LauncherPrefixes(), false);
    std::vector<std::string> lines;
    const std::string count = std::to_string(search.looked.size());
    // Two prefixes without a match give "wine prefixes:  2 looked at, none holds the game". With
    // no prefixes the count is 0 and this is the only line.
    lines.push_back((wording == SearchWording::kPlayer ? count : "wine prefixes:  " + count) + w.lookedAt +
                    (search.chosen < 0 ? w.noneHoldsIt : ""));
    for (size_t i = 0; i < search.looked.size(); ++i) {
        const PrefixLook& look = search.looked[i];
        const std::string path = platform::WideToUtf8(look.installPath);
        // Tested from least to most known: no entry; an entry whose drive is not mapped, as in
        // "D:\Game (no such drive)"; or the entry, an arrow and the mapped folder, marked when it
        // does not exist.
        std::string found = look.installPath.empty() ? w.noEntry
                            : look.folder.empty()    ? path + w.noDrive
                                                     : path + w.arrow + look.folder.string() +
                                                        (look.folderExists ? "" : w.missing);
        // The index is cast to int because `chosen` is -1 when nothing was found, and then no line
        // gets the mark.
        lines.push_back("  " + look.where.launcher + "  " + look.where.prefix.string() + w.colon + found +
                        (static_cast<int>(i) == search.chosen ? w.chosen : ""));
    }
    return lines;
}
