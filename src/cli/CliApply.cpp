/*
 * Turns the tool ids given on the command line into installed packages and, with deploy on, into
 * patches placed in the game. ApplySelection runs the steps in a fixed order: the game must be
 * closed, the catalogue connected, the tool list loaded, the ids checked against it, the packages
 * asked for and installed, the output listed. The steps share CAppData: labels, conflicts and the
 * id check read its tool map, so they work only after LoadAllTools, while the package map is read
 * and replaced under its lock. A step that fails ends the run with its own exit code, which
 * RunApply passes through OfflineOutcome.
 */
#include "platform/DebugOutput.h"
// Applying a selection: the window's apply flow on the terminal.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "state/CAppData.h"
#include "cli/CCliInstall.h"
#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "deploy/DeployAfterInstall.h"
#include "download/CDownloadModule.h"
#include "download/CPackageStore.h"
#include "download/StoredPackages.h"
#include "env/IsProcessRunning.h"
#include "env/LocalFolders.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"
#include "selection/ConflictRule.h"

namespace fs = std::filesystem;

namespace {

// Looks the id up with find, so an id the catalogue lacks yields the bare number and adds no entry
// to the map. A known id 12 named Foo gives "12 (Foo)"; the name is converted to UTF-8 first and
// escaped after.
std::string ToolLabel(int32_t id) {
    const auto& tools = CAppData::GetInstance().m_mapTileTools;
    auto it = tools.find(id);
    std::string label = std::to_string(id);
    if (it != tools.end()) label += " (" + CliConsole::EscapeForTerminal(CliConsole::FromAnsi(it->second.toolName)) + ")";
    return label;
}

// The catalogue's conflict rule over the selection, in its order: one line per
// pair. Empty when none conflict.
std::string FindConflicts(const std::vector<int32_t>& ids) {
    std::string message;
    // Each pair begins with its own line break, so the text can be appended straight to a heading
    // that ends in a colon.
    for (const auto& [earlier, later] : ConflictingPairs(ids, ConflictListsOf(CAppData::GetInstance().m_mapTileTools)))
        message += "\n  " + ToolLabel(later) + " conflicts with " + ToolLabel(earlier);
    return message;
}

// The ids without repeats (a tool is switched on once), in their order.
std::vector<int32_t> WithoutRepeats(const std::vector<int32_t>& ids) {
    std::vector<int32_t> unique;
    std::set<int32_t> seen;
    // insert().second is true only the first time an id is seen, so 5,3,5 becomes 5,3.
    for (int32_t id : ids)
        if (seen.insert(id).second) unique.push_back(id);
    return unique;
}

// Drops repeated ids and checks that each is known.
int CheckSelection(std::vector<int32_t>& ids, CliConsole& console) {
    // Written back to the caller's vector: ApplySelection later subtracts the missing packages
    // from ids.size(), which is right only without repeats.
    ids = WithoutRepeats(ids);
    const auto& tools = CAppData::GetInstance().m_mapTileTools;
    std::string unknown;
    // Collects every unknown id before failing, so one run names them all. This comes before the
    // conflict check, which therefore sees only ids the tool map holds.
    for (int32_t id : ids)
        if (!tools.count(id)) unknown += " " + std::to_string(id);
    if (!unknown.empty()) {
        console.Error("not in the catalogue:" + unknown);
        return kExitBadSelection;
    }
    std::string conflicts = FindConflicts(ids);
    if (!conflicts.empty()) {
        console.Error("the selection holds tools that conflict; choose one of each pair:" + conflicts);
        return kExitBadSelection;
    }
    return kExitOk;
}

std::string JoinIds(const std::vector<int32_t>& ids) {
    std::string text;
    // The comma goes before each id but the first: 3 and 7 give "3,7", and an empty list gives an
    // empty text.
    for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// Lists each package's output folder and its NPK files; the number of packages
// whose folder holds none.
int PrintOutput(CliConsole& console) {
    CAppData& app = CAppData::GetInstance();
    std::map<int32_t, PluginInfo> packages;
    {
        // The map is copied under the lock, and the folders are then read and printed without
        // holding it.
        auto guard = app.LockPluginInfo();
        packages = app.m_mapPluginInfo;
    }
    int empty = 0;
    for (const auto& [id, plugin] : packages) {
        fs::path folder = fs::path(app.m_strDnfModDir + platform::AnsiToWide(plugin.name));
        std::vector<std::string> files;
        std::error_code ec;
        // The error_code overloads keep a missing or unreadable folder from throwing: the loop
        // ends, the list stays empty and the package counts as one without files.
        for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path().filename().string());
        // A directory is read in no particular order; sorting keeps the output the same from run
        // to run.
        std::sort(files.begin(), files.end());
        console.Out(CliConsole::EscapeForTerminal(CliConsole::FromAnsi(plugin.name)) + ": " +
                    CliConsole::EscapeForTerminal(folder.string()));
        if (files.empty()) {
            console.Out("  (no NPK files)");
            ++empty;
        }
        for (const std::string& file : files) console.Out("  " + CliConsole::EscapeForTerminal(file));
    }
    return empty;
}

// Whether the package answer did not come from the service: read from the
// cache, or missing while the run has had to use the cache.
bool PackagesOffline(const CDownloadModule& engine, size_t packageCount) {
    if (engine.m_bAnswerFromCache) return true;
    // No package alone does not mean offline. If no cached answer was used and the service may be
    // asked, the empty answer is the service's own, and ApplySelection reports it as such.
    return packageCount == 0 &&
           (engine.m_nOldestCachedMs != 0 || engine.cacheUse() == CDownloadModule::CacheUse::kOnly);
}

// Offline only the store can deliver: keeps the packages it holds with their
// recorded version in the package map; the tools whose package it lacks.
std::vector<int32_t> KeepStoredPackages(const CDownloadModule& engine, const std::vector<int32_t>& ids) {
    CAppData& app = CAppData::GetInstance();
    std::map<int32_t, PluginInfo> answered;
    {
        auto guard = app.LockPluginInfo();
        answered = app.m_mapPluginInfo;
    }
    StoredPackages stored =
        FindStoredPackages(ids, answered, engine.answerCache(), CPackageStore(app.m_strModDir, app.m_strDnfModDir));
    // Locked a second time only for the replacement, since the store search above runs without the
    // lock. The map is replaced whole, so PrintOutput later lists no package the store lacks.
    auto guard = app.LockPluginInfo();
    app.m_mapPluginInfo = std::move(stored.present);
    return stored.missing;
}

std::string ToolLabels(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ", ") + ToolLabel(id);
    return text;
}

int ApplySelection(CDownloadModule& engine, const CliOptions& options, CliConsole& console) {
    // Checked before any request or file change. The game can still be started during the install,
    // so DeployAfterApply has its own outcome for that.
    if (IsProcessRunning(u"DNF.exe")) {
        console.Error("the game is running (DNF.exe): close it and try again");
        return kExitGameRunning;
    }
    std::vector<int32_t> ids = options.ids;
    if (ids.empty()) {
        console.Error("nothing selected: give the tool ids to apply, joined by \",\" (see the page command)");
        return kExitNothingSelected;
    }
    // The package downloads find their connections open, made while the
    // catalogue requests run.
    if (engine.cacheUse() != CDownloadModule::CacheUse::kOnly)
        engine.WarmConnections(platform::Settings::Get().catalogue_url, engine.DownloadsPerHost());
    // This form relies on kExitOk being zero: any other code ends the run, its message already
    // printed by the callee.
    if (int rc = ConnectCatalogue(engine, console)) return rc;
    CAppData& app = CAppData::GetInstance();
    // Both need only the game id: asked at once, read one after the other.
    engine.PostAhead(
        {CDownloadModule::AllToolsRequest(), CDownloadModule::StartGameDataRequest(JoinIds(WithoutRepeats(ids)))});
    engine.LoadAllTools();
    // Has to come before CheckSelection, which would otherwise blame the user by calling every id
    // unknown when in fact no tool list arrived.
    if (app.m_mapTileTools.empty()) {
        if (int rc = NoAnswerExit(engine, console)) return rc;
        console.Error(WithAnswerCause(engine, "the catalogue service sent no tools"));
        return kExitServiceAnswer;
    }
    if (int rc = CheckSelection(ids, console)) return rc;
    std::vector<std::string> names;
    // operator[] adds no entry here, because CheckSelection has found each id in the map.
    for (int32_t id : ids) names.push_back(app.m_mapTileTools[id].toolName);
    ReportPatchesOn(names);

    PrepareLocalFolders();
    // CheckSelection has dropped the repeats by now, so this id text equals the one posted ahead:
    // 5,3,5 is sent as "5,3" both times. Keep the two built alike.
    engine.QueryStartGameData(JoinIds(ids));
    size_t packageCount = 0;
    {
        auto guard = app.LockPluginInfo();
        packageCount = app.m_mapPluginInfo.size();
    }
    std::vector<int32_t> offlineMissing;
    // Offline, what the store holds is still installed. With three ids and one missing,
    // packageCount becomes 2 and the run goes on, but it ends in kExitInstallFailed further down;
    // with all three missing it stops here.
    if (PackagesOffline(engine, packageCount)) {
        offlineMissing = KeepStoredPackages(engine, ids);
        packageCount = ids.size() - offlineMissing.size();
        if (!offlineMissing.empty()) console.Error("离线，无法下载 (offline, not in the package store): " + ToolLabels(offlineMissing));
        if (packageCount == 0) return kExitInstallFailed;
    }
    if (packageCount == 0) {
        if (int rc = NoAnswerExit(engine, console)) return rc;
        console.Error(WithAnswerCause(engine, "the catalogue service returned no package for this selection"));
        return kExitServiceAnswer;
    }

    CCliInstall install(console, engine);
    bool finished = install.Run();
    // Printed before the result is judged, so the user sees the folders of whatever did arrive
    // even when the install failed.
    int empty = PrintOutput(console);
    if (!finished) {
        console.Error("the install did not end: not every package could be installed");
        return kExitInstallFailed;
    }
    if (!install.Failures().empty()) {
        for (const auto& failed : install.Failures())
            console.Error("failed: " + CliConsole::EscapeForTerminal(CliConsole::FromAnsi(failed.name)) + ": " + failed.cause);
        return kExitInstallFailed;
    }
    // The missing tools were named before the install, so only the exit code is left to give.
    // Returning here also keeps an incomplete selection from being deployed.
    if (!offlineMissing.empty()) return kExitInstallFailed;
    if (empty > 0) {
        console.Error(std::to_string(empty) + " package(s) gave no NPK files (a broken or refused archive)");
        return kExitInstallFailed;
    }
    // Reached only when nothing failed, nothing was missing and each package gave files. Either
    // the option or the setting is enough to deploy.
    if (options.deploy || DeployToGameSetting()) return DeployAfterApply(console);
    console.Out("将NPK文件拖入ImagePacks2 重新进入游戏即可生效");
    console.Out("Move the NPK files above into the game's ImagePacks2 folder and restart the game.");
    return kExitOk;
}

}  // namespace

int RunApply(const CliOptions& options, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    UseAnswerCache(engine, options);
    return OfflineOutcome(engine, console, ApplySelection(engine, options, console));
}
