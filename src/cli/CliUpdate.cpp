// New versions of deployed patches: updates lists them, update installs and
// switches them (pinned patches stay at their version).
#include <map>
#include <set>

#include "state/CAppData.h"
#include "cli/CCliInstall.h"
#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "deploy/CGameDeployer.h"
#include "deploy/DeployAfterInstall.h"
#include "download/CDownloadModule.h"
#include "env/LocalFolders.h"

namespace fs = std::filesystem;

namespace {

// {12, 7, 30} gives "12,7,30", in the order given and with repeats kept; an empty list gives an
// empty text.
std::string JoinIds(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// Returns a copy, made before the guard lets go, so callers can walk it without holding the lock.
std::map<int32_t, PluginInfo> PackageMap() {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    return app.m_mapPluginInfo;
}

// Replaces the whole shared map rather than merging into it. RunUpdate relies on this to narrow
// the map to the updates it chose before the install runs.
void SetPackageMap(std::map<int32_t, PluginInfo> packages) {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    app.m_mapPluginInfo = std::move(packages);
}

// The catalogue's packages of the deployed patches, asked of the service
// itself: an update is about what the catalogue holds now, never about an
// answer kept from before.
int AskCatalogue(const std::vector<int32_t>& ids, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    // Set before the connection and the query, so that neither can be met from a kept answer.
    engine.SetAnswerCache(nullptr, CDownloadModule::CacheUse::kOff);
    if (int rc = ConnectCatalogue(engine, console)) {
        console.Error("updates could not be checked");
        return rc;
    }
    // The answer is not returned here: it lands in the shared package map, where FindUpdates reads
    // it through PackageMap.
    engine.QueryStartGameData(JoinIds(ids));
    return kExitOk;
}

// Holds copies of both records, so an entry stays usable after SetPackageMap has replaced the map
// it came from.
struct PendingUpdate {
    DeployedPatch patch;
    PluginInfo plugin;
};

// The deployed patches (of `ids`, all when empty) whose catalogue version
// differs from the deployed one; an empty version is unknown, never an update.
std::vector<PendingUpdate> FindUpdates(const std::vector<DeployedPatchStatus>& patches, const std::set<int32_t>& ids) {
    const std::map<int32_t, PluginInfo> packages = PackageMap();
    std::vector<PendingUpdate> updates;
    for (const DeployedPatchStatus& status : patches) {
        if (!ids.empty() && !ids.count(status.patch.toolId)) continue;
        auto it = packages.find(status.patch.toolId);
        if (it == packages.end() || it->second.version.empty() || status.patch.version.empty()) continue;
        // Versions are compared as text for difference, not for order: deployed "1.4" against
        // "1.3" in the catalogue is listed as an update too.
        if (it->second.version != status.patch.version) updates.push_back({status.patch, it->second});
    }
    return updates;
}

std::string UpdateLine(const PendingUpdate& update) {
    return PatchLabel(update.patch) + ": " + update.patch.version + " -> " + update.plugin.version +
           (IsForcedUpdate(update.plugin.forceUpdate) ? "  (forced by the catalogue)" : "") +
           (update.patch.pinned ? "  (pinned)" : "");
}

int ReadDeployed(const fs::path& gameDir, std::vector<DeployedPatchStatus>& patches, CliConsole& console) {
    std::string error;
    if (CGameDeployer(DeployDataFolder(), gameDir).Status(patches, error)) return kExitOk;
    console.Error(error);
    return kExitLedgerDamaged;
}

std::vector<int32_t> IdsOf(const std::vector<DeployedPatchStatus>& patches) {
    std::vector<int32_t> ids;
    for (const DeployedPatchStatus& status : patches) ids.push_back(status.patch.toolId);
    return ids;
}

}  // namespace

// Also the download step of RunRepair. Unlike AskCatalogue it leaves the engine's answer cache as
// it is set. The `if (int rc = ...)` form here and in the commands counts on kExitOk being 0.
int InstallPackagesOf(const std::vector<int32_t>& ids, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    if (int rc = ConnectCatalogue(engine, console)) return rc;
    engine.QueryStartGameData(JoinIds(ids));
    if (PackageMap().empty()) {
        console.Error(WithAnswerCause(engine, "the catalogue service returned no package for these patches"));
        return kExitServiceAnswer;
    }
    CCliInstall install(console, engine);
    const bool finished = install.Run();
    for (const auto& failed : install.Failures())
        console.Error("failed: " + CliConsole::EscapeForTerminal(CliConsole::FromAnsi(failed.name)) + ": " + failed.cause);
    // Both tests are needed: a run can reach its end with one package of three failed, and that
    // still gives kExitInstallFailed.
    return finished && install.Failures().empty() ? kExitOk : kExitInstallFailed;
}

// Changes nothing in the game, so it does not go through RefuseChange as RunUpdate does.
int RunUpdates(const CliOptions&, CliConsole& console) {
    PrepareLocalFolders();
    const fs::path gameDir = CurrentGameFolder();
    std::vector<DeployedPatchStatus> patches;
    if (int rc = ReadDeployed(gameDir, patches, console)) return rc;
    // Tested before the catalogue is asked, since with no patches the query would carry an empty
    // list of ids.
    if (patches.empty()) {
        console.Out("no patch is deployed in the game");
        return kExitOk;
    }
    if (int rc = AskCatalogue(IdsOf(patches), console)) return rc;
    const std::vector<PendingUpdate> updates = FindUpdates(patches, {});
    for (const PendingUpdate& update : updates) console.Out(UpdateLine(update));
    if (updates.empty()) console.Out("every deployed patch is at the catalogue's version");
    return kExitOk;
}

int RunUpdate(const CliOptions& options, CliConsole& console) {
    PrepareLocalFolders();
    const fs::path gameDir = CurrentGameFolder();
    // Refused before anything is downloaded, not only when the files are to be switched.
    if (int rc = RefuseChange(CheckGameForChange(gameDir), console)) return rc;
    std::vector<DeployedPatchStatus> patches;
    if (int rc = ReadDeployed(gameDir, patches, console)) return rc;
    // A set, so an id given twice is checked and reported once. With --all it is empty, which
    // FindUpdates takes as every deployed patch.
    const std::set<int32_t> chosen(options.ids.begin(), options.ids.end());
    std::string missing;
    // All ids are checked before any work: with 12 deployed and 99 not, "12 99" ends here and 12
    // is not updated either.
    for (int32_t id : chosen) {
        bool found = false;
        for (const DeployedPatchStatus& status : patches) found = found || status.patch.toolId == id;
        if (!found) missing += " " + std::to_string(id);
    }
    if (!missing.empty()) {
        console.Error("not deployed:" + missing);
        return kExitBadSelection;
    }
    if (patches.empty()) {
        console.Out("no patch is deployed in the game");
        return kExitOk;
    }
    if (int rc = AskCatalogue(options.all ? IdsOf(patches) : options.ids, console)) return rc;
    std::vector<PendingUpdate> updates;
    for (const PendingUpdate& update : FindUpdates(patches, chosen)) {
        // A pin holds even for a patch named by its id on the command line; only a line is printed
        // for it.
        if (update.patch.pinned) {
            console.Out(PatchLabel(update.patch) + ": pinned at version " + update.patch.version + ", left there (" +
                        update.plugin.version + " is out" +
                        (IsForcedUpdate(update.plugin.forceUpdate) ? ", forced by the catalogue" : "") + ")");
            continue;
        }
        updates.push_back(update);
    }
    if (updates.empty()) {
        console.Out("nothing to update");
        return kExitOk;
    }
    // The query may have filled the map with packages that are current or pinned. Only the chosen
    // updates go back into it, so the install has no others to work on.
    std::map<int32_t, PluginInfo> packages;
    for (const PendingUpdate& update : updates) packages[update.plugin.toolInfoId] = update.plugin;
    SetPackageMap(packages);
    CCliInstall install(console, CDownloadModule::get_instance());
    const bool finished = install.Run();
    // Failures are known by package name, so the switch below matches on the name and not on the
    // tool id.
    std::set<std::string> failed;
    for (const auto& failure : install.Failures()) {
        failed.insert(failure.name);
        console.Error("failed: " + CliConsole::EscapeForTerminal(CliConsole::FromAnsi(failure.name)) + ": " + failure.cause);
    }
    int code = finished && failed.empty() ? kExitOk : kExitInstallFailed;
    // Install first, switch after: a patch whose package failed stays at its deployed version, and
    // after an unfinished run none is switched.
    CGameDeployer deployer(DeployDataFolder(), gameDir);
    for (const PendingUpdate& update : updates) {
        if (!finished || failed.count(update.plugin.name)) continue;
        std::string error;
        if (deployer.Update(PackageToDeploy(update.plugin), error)) {
            console.Out("updated " + UpdateLine(update));
            continue;
        }
        console.Error(PatchLabel(update.patch) + ": not updated, still at version " + update.patch.version + ": " + error);
        // The first kind of failure decides the exit code: after a failed install it stays
        // kExitInstallFailed even if a switch fails later. The loop goes on, so one failed switch
        // does not hold back the other patches.
        if (code == kExitOk) code = kExitDeployFailed;
    }
    return code;
}
