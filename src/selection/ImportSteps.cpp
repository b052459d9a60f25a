/*
 * Carries an import from the catalogue's answers to the deployed game. GatherImportInputs collects
 * what PlanImport needs; with the plan and its deploy sequence, PackagesToDeliver picks the
 * packages to fetch, and DeployImport then runs the sequence through CGameDeployer and records the
 * pins. NameDeployedPatches has to run before the gathering if its names are to count, because the
 * deployed set is copied there. The plan is looked up by id at each stage, so plan and sequence
 * must belong together.
 */
#include "selection/ImportSteps.h"

#include <algorithm>
#include <optional>
#include <set>

#include "deploy/CGameDeployer.h"
#include "deploy/FileSha256.h"
#include "download/CPackageStore.h"
#include "platform/IsNpkFileName.h"
#include "platform/NativePath.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// Records and folder names are ANSI while sets and plans are UTF-8, so a text that crosses over
// goes through one of these two; a version compared or stored without it could miss its match as
// soon as it holds a non-ASCII character.
std::string Utf8(const std::string& ansi) { return platform::WideToUtf8(platform::AnsiToWide(ansi)); }
std::string Ansi(const std::string& utf8) { return platform::WideToAnsi(platform::Utf8ToWide(utf8)); }

// The NPK files of a stored package, with their SHA-256.
std::vector<PatchFile> StoredNpkFiles(const std::u16string& storeDir, const std::string& ansiName) {
    // A folder that is missing or cannot be opened sets `ec`, so the loop does not start and the
    // list stays empty; an error while stepping ends the loop with the files found so far.
    std::vector<PatchFile> files;
    const fs::path folder = NativePath(storeDir + platform::AnsiToWide(ansiName) + CPackageStore::kNpkFolder);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Kept apart from `ec`, which the loop tests: an entry whose type cannot be read is
        // skipped and the walk goes on.
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !IsNpkFileName(name)) continue;
        PatchFile file{name, {}};
        uint64_t size = 0;
        FileSha256(it->path(), file.sha256, size);
        files.push_back(std::move(file));
    }
    // A directory is walked in no fixed order; sorting by name gives the same list each time.
    std::sort(files.begin(), files.end(), [](const PatchFile& a, const PatchFile& b) { return a.name < b.name; });
    return files;
}

// The package record of `id` at `version` (UTF-8): the answer's, or one named
// after the ledger's package folder.
std::optional<PluginInfo> RecordAt(int32_t id, const std::string& version, const std::map<int32_t, PluginInfo>& packages,
                                   const DeployedSet& deployed) {
    // The catalogue's record goes first because it carries all fields; only its version is
    // replaced below. The ledger's record has just id, folder name and version, enough to ask the
    // store about a patch missing from `packages`. With neither there is no name to look for,
    // hence nullopt.
    PluginInfo plugin;
    if (auto it = packages.find(id); it != packages.end()) {
        plugin = it->second;
    } else if (auto known = deployed.packages.find(id); known != deployed.packages.end()) {
        plugin.toolInfoId = id;
        plugin.name = Ansi(known->second);
    } else {
        return std::nullopt;
    }
    plugin.version = Ansi(version);
    return plugin;
}

// nullptr means the set does not name this patch: the sequence may hold deployed patches that only
// have to move. The pointer goes into `plan.patches` and is good only while that vector stays
// unchanged.
const PlannedPatch* Planned(const ImportPlan& plan, int32_t id) {
    for (const PlannedPatch& patch : plan.patches)
        if (patch.id == id) return &patch;
    return nullptr;
}

}  // namespace

void NameDeployedPatches(DeployedSet& deployed, const std::map<int32_t, ToolInfo>& tools) {
    // A name the ledger already has is left as it is. FitSetName keeps the filled-in one within
    // the limits PatchSetProblem checks, so that a long catalogue name does not make the set
    // unacceptable.
    for (SetPatch& patch : deployed.set.patches)
        if (auto it = tools.find(patch.id); it != tools.end() && patch.name.empty())
            patch.name = FitSetName(Utf8(it->second.toolName));
}

ImportInputs GatherImportInputs(const DeployedSet& deployed, const PatchSet& imported, bool replace,
                                const std::map<int32_t, ToolInfo>& tools, const std::map<int32_t, PluginInfo>& packages,
                                const CPackageStore& store, const std::u16string& storeDir) {
    ImportInputs in;
    in.deployed = deployed.set;
    in.imported = imported;
    in.replace = replace;
    in.deployedFiles = deployed.files;
    in.previous = deployed.previous;
    in.previousFiles = deployed.previousFiles;
    in.conflicts = ConflictListsOf(tools);
    // Every tool gets an entry, even without a package record: the entry says that the catalogue
    // has the patch, and an empty version says that its current one is unknown.
    for (const auto& [id, tool] : tools) {
        CatalogueOffer& offer = in.catalogue[id];
        offer.name = Utf8(tool.toolName);
        if (auto it = packages.find(id); it != packages.end()) offer.version = Utf8(it->second.version);
    }
    for (const SetPatch& patch : imported.patches) {
        // The wanted and the current version are both looked up, so that the plan can see either
        // in the store. Wanted 1.2 with 1.4 on offer probes both; when they are equal the std::set
        // leaves one. An empty version names no package and is passed over below.
        std::set<std::string> versions = {patch.version};
        if (auto it = in.catalogue.find(patch.id); it != in.catalogue.end()) versions.insert(it->second.version);
        for (const std::string& version : versions) {
            std::optional<PluginInfo> plugin = RecordAt(patch.id, version, packages, deployed);
            if (version.empty() || !plugin || !store.IsPresent(*plugin)) continue;
            in.stored[patch.id].insert(version);
            in.storedFiles[StoredKey(patch.id, version)] = StoredNpkFiles(storeDir, plugin->name);
        }
    }
    return in;
}

DeliveryList PackagesToDeliver(const ImportPlan& plan, const std::vector<int32_t>& sequence,
                               const std::map<int32_t, PluginInfo>& packages, const DeployedSet& deployed,
                               const CPackageStore& store) {
    DeliveryList list;
    for (int32_t id : sequence) {
        const PlannedPatch* patch = Planned(plan, id);
        // A patch that stays at its version only moves, and the ledger keeps the
        // one before the last update: neither needs a package.
        if (!patch || patch->action == PlannedPatch::Action::Keep || patch->source == PlannedPatch::Source::Previous)
            continue;
        // The answer's record is taken as it stands, with no look at the store, since it already
        // describes the current version. Without such a record the patch goes on to the store
        // check like any other.
        if (patch->source == PlannedPatch::Source::Catalogue) {
            if (auto it = packages.find(id); it != packages.end()) {
                list.packages[id] = it->second;
                continue;
            }
        }
        // The record must carry the planned version here, not the current one: if the store lacks
        // exactly that version, the patch is reported in `unmovable` instead of being delivered at
        // another one.
        std::optional<PluginInfo> plugin = RecordAt(id, patch->version, packages, deployed);
        if (plugin && store.IsPresent(*plugin))
            list.packages[id] = *plugin;
        else
            list.unmovable.push_back(id);
    }
    return list;
}

ImportOutcome DeployImport(const ImportPlan& plan, const std::vector<int32_t>& sequence,
                           const std::map<int32_t, PluginInfo>& delivered, const std::vector<int32_t>& undelivered,
                           const std::u16string& outputDir, const fs::path& gameDir, const fs::path& dataFolder) {
    ImportOutcome outcome;
    CGameDeployer deployer(dataFolder, gameDir);
    // The order of the sequence is the result: each patch ends on top of those before it, so 3
    // then 5 leaves 5 above 3. A failure does not stop the loop; the later patches are still
    // tried.
    for (int32_t id : sequence) {
        const PlannedPatch* patch = Planned(plan, id);
        std::string error;
        std::vector<std::string> raised;
        // No entry in the plan means a deployed patch the set does not name. Like a kept one it
        // stays at its version and is only lifted.
        if (!patch || patch->action == PlannedPatch::Action::Keep) {
            if (deployer.Prefer(id, raised, error)) {
                outcome.lines.push_back(std::to_string(id) + ": on top of its overlaps");
                continue;
            }
        } else if (patch->source == PlannedPatch::Source::Previous) {
            // Prefer runs only after a successful Rollback, so `error` holds the text of the step
            // that failed.
            if (deployer.Rollback(id, error) && deployer.Prefer(id, raised, error)) {
                outcome.lines.push_back(std::to_string(id) + ": back at " + patch->version);
                continue;
            }
        } else if (auto it = delivered.find(id);
                   it == delivered.end() || std::count(undelivered.begin(), undelivered.end(), id)) {
            outcome.failed.push_back(id);
            outcome.lines.push_back(std::to_string(id) + ": not delivered");
            continue;
        } else {
            const PluginInfo& plugin = it->second;
            DeployPackage package{id, Utf8(plugin.name), Utf8(plugin.version),
                                  NativePath(outputDir + platform::AnsiToWide(plugin.name)), patch->name,
                                  plugin.forceUpdate == "1"};
            // An added patch lands on top by being deployed. A changed one is already in the
            // ledger, so it is updated and then lifted by Prefer as a second step.
            const bool done = patch->action == PlannedPatch::Action::Add
                                  ? deployer.Deploy(package, gameDir, error)
                                  : deployer.Update(package, error) && deployer.Prefer(id, raised, error);
            if (done) {
                outcome.lines.push_back(std::to_string(id) + ": " + package.name + " " + package.version + " in the game");
                continue;
            }
        }
        // Reached by each branch whose deployer call failed, since the successes and the
        // undelivered patches have left through `continue`. `outcome.error` keeps the first text;
        // the later ones stand in `lines`.
        outcome.failed.push_back(id);
        outcome.lines.push_back(std::to_string(id) + ": not deployed: " + error);
        if (outcome.error.empty()) outcome.error = error;
    }
    // Walks the plan and not the sequence, because a kept patch whose pin alone changes need not
    // be in the sequence. An added patch without a pin has nothing to record.
    for (const PlannedPatch& patch : plan.patches) {
        if (!patch.pinChanges && !(patch.action == PlannedPatch::Action::Add && patch.pinned)) continue;
        std::string error;
        if (!SetPatchPinned(dataFolder, patch.id, patch.pinned, error)) outcome.pinsNotKept.push_back(patch.id);
    }
    return outcome;
}
