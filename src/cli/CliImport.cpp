// Importing a patch set: its plan first, then today's install and deploy.
#include <algorithm>
#include <map>
#include <set>

#include "state/CAppData.h"
#include "cli/CCliInstall.h"
#include "cli/CliCommands.h"
#include "cli/CliExitCode.h"
#include "deploy/DeployAfterInstall.h"
#include "deploy/RemoveFromGame.h"
#include "cache/AnswerFallBack.h"
#include "cache/CAnswerCache.h"
#include "download/CDownloadModule.h"
#include "download/CPackageStore.h"
#include "deploy/GameRefusal.h"
#include "env/LocalFolders.h"
#include "selection/ImportPlanText.h"
#include "selection/ImportSteps.h"
#include "selection/ReadPatchSetInput.h"

namespace fs = std::filesystem;

namespace {

// Builds the comma-joined form used both for the package query and in messages: 12 and 7 give
// "12,7", an empty list gives "".
std::string JoinIds(const std::vector<int32_t>& ids) {
    std::string text;
    for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// The package records of `ids`: the service's answer, and offline the answer
// cache's last record of each tool the answer lacks.
std::map<int32_t, PluginInfo> PackageRecords(CDownloadModule& engine, const std::vector<int32_t>& ids) {
    CAppData& app = CAppData::GetInstance();
    std::map<int32_t, PluginInfo> packages;
    // With no ids there is nothing to ask for, so the service is not called.
    if (ids.empty()) return packages;
    engine.QueryStartGameData(JoinIds(ids));
    {
        // The query leaves its answer in the shared map. The lock is held just for the copy;
        // everything after it works on the copy.
        auto guard = app.LockPluginInfo();
        packages = app.m_mapPluginInfo;
    }
    // Any one of three signs counts as offline: the last answer came from the cache, a cached
    // answer's time was recorded, or the engine may use only the cache.
    const bool offline = engine.m_bAnswerFromCache || engine.m_nOldestCachedMs != 0 ||
                         engine.cacheUse() == CDownloadModule::CacheUse::kOnly;
    // Cached records fill gaps only and never replace a record of the answer. When online, an id
    // the answer lacks stays without a record, so an old package is not passed off as current.
    if (offline && engine.answerCache())
        for (int32_t id : ids)
            if (!packages.count(id))
                if (auto kept = KeptPackage(*engine.answerCache(), id)) packages[id] = *kept;
    return packages;
}

// Every id of the set and of the game, for one package request.
std::vector<int32_t> AllIds(const DeployedSet& deployed, const PatchSet& set) {
    // The set's ids come first, then the deployed ones it does not hold, so an id in both is asked
    // for once: set 5,7 and game 7,9 give 5,7,9.
    std::vector<int32_t> ids;
    for (const SetPatch& patch : set.patches) ids.push_back(patch.id);
    for (const SetPatch& patch : deployed.set.patches)
        if (!set.Find(patch.id)) ids.push_back(patch.id);
    return ids;
}

// Shown for dry runs and real imports alike, before anything is installed or removed.
void PrintPlan(const ImportPlan& plan, bool replace, CliConsole& console) {
    console.Out(std::string("plan (") + (replace ? "replace" : "merge") + "):");
    for (const std::string& line : ImportPlanLines(plan)) console.Out("  " + line);
}

// Whether the set is taken over as it is: nothing skipped, every version had.
bool TakenWhole(const ImportPlan& plan) {
    // Decides between kExitOk and kExitSetPartly. A patch the catalogue lacks or one planned at
    // another version is enough for "partly".
    return plan.missing.empty() &&
           std::none_of(plan.patches.begin(), plan.patches.end(), [](const PlannedPatch& p) { return p.VersionDiffers(); });
}

// Takes out the deployed patches that the plan drops. The caller goes on only when the result is
// zero, so a non-zero code ends the import before any patch is placed.
int RemoveOthers(const ImportPlan& plan, const fs::path& gameDir, CliConsole& console) {
    if (plan.removed.empty()) return kExitOk;
    std::set<int32_t> ids;
    for (const SetPatch& patch : plan.removed) ids.insert(patch.id);
    const RemoveReport report = RemoveFromGame(ids, false, gameDir, DeployDataFolder());
    // Listed before the outcome is looked at, so the files already taken out are also named when
    // the removal stopped halfway.
    for (const RemovedFile& file : report.removed) console.Note(RemovedFileLine(file));
    switch (report.outcome) {
        case RemoveReport::Outcome::Removed:
        // NotDeployed counts as done: the patches are out of the game, which is all this step
        // wants.
        case RemoveReport::Outcome::NotDeployed: return kExitOk;
        case RemoveReport::Outcome::GameRunning:
            console.Error("the game is running (DNF.exe): close it and try again");
            return kExitGameRunning;
        case RemoveReport::Outcome::GameNotFound:
            console.Error("the game folder was not found (set game_dir)");
            return kExitGameNotFound;
        case RemoveReport::Outcome::LedgerDamaged: console.Error(report.error); return kExitLedgerDamaged;
        case RemoveReport::Outcome::Incomplete: break;
    }
    console.Error("some files of the patches to take out were changed by hand and stay (see status); nothing was added");
    return kExitRemoveIncomplete;
}

// Installs the packages of `delivery`; the ids that were not delivered.
std::vector<int32_t> Install(CDownloadModule& engine, const DeliveryList& delivery, CliConsole& console) {
    std::vector<int32_t> failed;
    // Nothing to fetch is a success: the empty list lets ApplyPlan go on with what the store
    // already has.
    if (delivery.packages.empty()) return failed;
    CAppData& app = CAppData::GetInstance();
    {
        auto guard = app.LockPluginInfo();
        // Replaces the shared map instead of adding to it, so records from the earlier query that
        // need no delivery are gone from it before the install runs.
        app.m_mapPluginInfo = delivery.packages;
    }
    CCliInstall install(console, engine);
    const bool finished = install.Run();
    // Failures are reported by name, not id, so they are matched by the unconverted name; FromAnsi
    // is for the console text only. Two packages with the same name would both count as failed.
    std::set<std::string> failedNames;
    for (const auto& package : install.Failures()) {
        console.Error("failed: " + CliConsole::FromAnsi(package.name) + ": " + package.cause);
        failedNames.insert(package.name);
    }
    // When the run did not finish, every package of the delivery counts as not delivered, even
    // those without a recorded failure.
    for (const auto& [id, plugin] : delivery.packages)
        if (!finished || failedNames.count(plugin.name)) failed.push_back(id);
    return failed;
}

// The overlaps of the patches whose files were known only after the download,
// now that their packages are in the store; before anything is placed.
void PrintLateOverlaps(const ImportPlan& plan, const ImportInputs& inputs, CliConsole& console) {
    // If every patch's files were known, the first plan has already listed all the overlaps.
    if (plan.unknownFiles.empty()) return;
    // Plans again from inputs gathered after the install. If the first plan named an overlap on
    // file a and this one finds a and b, only b is printed.
    const ImportPlan known = PlanImport(inputs);
    std::set<std::string> told;
    for (const PlannedOverlap& overlap : plan.overlaps) told.insert(overlap.file);
    ImportPlan late = known;
    late.overlaps.clear();
    for (const PlannedOverlap& overlap : known.overlaps)
        if (!told.count(overlap.file)) late.overlaps.push_back(overlap);
    // ImportPlanLines also describes the rest of the plan, so only its lines starting with
    // "overlap" are kept. The filter depends on that wording: change the two together.
    for (const std::string& line : ImportPlanLines(late))
        if (line.rfind("overlap", 0) == 0) console.Out("  " + line);
}

// Everything is downloaded and installed before the game is touched: a package
// that cannot be had leaves the game as it was, and what was delivered stays in
// the store for the next try.
int ApplyPlan(CDownloadModule& engine, const ImportPlan& plan, const DeployedSet& deployed, const fs::path& gameDir,
              const std::map<int32_t, PluginInfo>& packages, const CPackageStore& store, const PatchSet& set,
              bool replace, CliConsole& console) {
    std::vector<int32_t> sequence = DeploySequence(plan, deployed.set);
    const DeliveryList delivery = PackagesToDeliver(plan, sequence, packages, deployed, store);
    // A patch whose package cannot be had is dropped from the sequence and the others go on; the
    // import then ends with kExitSetPartly at best.
    for (int32_t id : delivery.unmovable) {
        console.Error("cannot take " + std::to_string(id) + " over: its package at the planned version is neither in the answer nor in the store");
        sequence.erase(std::remove(sequence.begin(), sequence.end(), id), sequence.end());
    }
    // Must stay ahead of RemoveOthers and DeployImport, the steps that change the game, so that a
    // failed download can still return with the game untouched.
    const std::vector<int32_t> undelivered = Install(engine, delivery, console);
    if (!undelivered.empty()) {
        console.Error("not every package could be installed (" + JoinIds(undelivered) + "): nothing in the game was changed");
        return kExitInstallFailed;
    }
    CAppData& app = CAppData::GetInstance();
    PrintLateOverlaps(plan, GatherImportInputs(deployed, set, replace, app.m_mapTileTools, packages, store, app.m_strModDir),
                      console);
    // The dropped patches leave before the new ones are placed; if that fails, nothing is added.
    if (int rc = RemoveOthers(plan, gameDir, console)) return rc;
    const ImportOutcome outcome =
        DeployImport(plan, sequence, delivery.packages, undelivered, app.m_strDnfModDir, gameDir, DeployDataFolder());
    for (const std::string& line : outcome.lines) console.Out("deployed " + line);
    if (!outcome.pinsNotKept.empty()) console.Error("pins not recorded: " + JoinIds(outcome.pinsNotKept));
    for (const SetPatch& patch : plan.missing)
        console.Error("skipped " + std::to_string(patch.id) + (patch.name.empty() ? "" : " " + patch.name) +
                      ": the catalogue no longer has it");
    // Tested after the skipped patches and lost pins have been reported, and before the partial
    // result, so a failed placement decides the exit code.
    if (!outcome.failed.empty()) {
        console.Error("not every patch could be placed in the game: " + outcome.error);
        return kExitDeployFailed;
    }
    if (!TakenWhole(plan) || !outcome.pinsNotKept.empty() || !delivery.unmovable.empty()) return kExitSetPartly;
    console.Out("补丁组合已导入，重新进入游戏即可生效");
    return kExitOk;
}

// Cheap and local checks come first: the input, the game's state and the ledger are read before
// the service is asked, so a mistyped code costs no request.
int ImportSet(CDownloadModule& engine, const CliOptions& options, CliConsole& console) {
    PatchSet set;
    SetReadError readError;
    if (!ReadPatchSetInput(options.target, set, readError)) {
        console.Error(SetReadErrorText(readError));
        return kExitSetUnreadable;
    }
    PrepareLocalFolders();
    const fs::path gameDir = CurrentGameFolder();
    // A dry run changes nothing, so it may show its plan even when the game's state would refuse a
    // change.
    if (!options.dryRun)
        if (int rc = RefuseChange(CheckGameForChange(gameDir), console)) return rc;
    DeployedSet deployed;
    std::string error;
    if (!ReadDeployedSet(DeployDataFolder(), gameDir, deployed, error)) {
        console.Error(error);
        return kExitLedgerDamaged;
    }
    if (int rc = ConnectCatalogue(engine, console)) return rc;
    CAppData& app = CAppData::GetInstance();
    engine.LoadAllTools();
    // Planning needs the tool list, so an empty one ends the import here.
    if (app.m_mapTileTools.empty()) {
        console.Error(WithAnswerCause(engine, "the catalogue service sent no tools"));
        return kExitServiceAnswer;
    }
    NameDeployedPatches(deployed, app.m_mapTileTools);
    // Asks for the deployed patches as well as the set's, since both go into the plan.
    const std::map<int32_t, PluginInfo> packages = PackageRecords(engine, AllIds(deployed, set));
    const CPackageStore store(app.m_strModDir, app.m_strDnfModDir);
    const ImportPlan plan = PlanImport(
        GatherImportInputs(deployed, set, options.replace, app.m_mapTileTools, packages, store, app.m_strModDir));
    PrintPlan(plan, options.replace, console);
    // The exit code already tells whether the set would be taken over whole, so a script can test
    // a set without installing it.
    if (options.dryRun) return TakenWhole(plan) ? kExitOk : kExitSetPartly;
    if (plan.ChangesNothing()) return TakenWhole(plan) ? kExitOk : kExitSetPartly;
    return ApplyPlan(engine, plan, deployed, gameDir, packages, store, set, options.replace, console);
}

}  // namespace

// The import runs first, as an argument, so OfflineOutcome gets its exit code and sees the engine
// as the import left it.
int RunImport(const CliOptions& options, CliConsole& console) {
    CDownloadModule& engine = CDownloadModule::get_instance();
    UseAnswerCache(engine, options);
    return OfflineOutcome(engine, console, ImportSet(engine, options, console));
}
