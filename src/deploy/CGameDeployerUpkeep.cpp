// Keeping deployed patches right over time: repair, update and rollback.
#include <algorithm>

#include "deploy/CDeployRun.h"
#include "deploy/CGameDeployer.h"
#include "deploy/DeploySteps.h"

namespace fs = std::filesystem;

namespace {

// Offers the patch's output folder as a place of its file's bytes.
void OfferSource(CDeployRun& run, const DeployedPatch& patch, const DeployedFile& file) {
    // A patch with no recorded output folder has nothing to offer, so the run then depends on the
    // bytes it can find elsewhere.
    if (patch.source.empty()) return;
    // The names are compared folded because a file may be recorded under another letter case than
    // the package uses: a.npk in the package can stand as A.NPK in the ledger.
    for (const fs::path& source : PackageNpkFiles(patch.source))
        if (FoldedName(source.filename().string()) == FoldedName(file.name)) run.Offer(file.sha256, source);
}

// Switches the patch's files to `files` (whose bytes the run can supply): see
// CGameDeployer::Update. False, with the reason, when a file the new files
// drop cannot give way to its next layer.
bool SwitchFiles(CDeployRun& run, int32_t toolId, const std::vector<DeployedFile>& files, std::string& error) {
    CDeployLedger& ledger = run.Ledger();
    // Copied before any layer changes, because the second loop needs the list as it was while the
    // first loop is already rewriting the ledger.
    const std::vector<DeployedFile> old = ledger.FindPatch(toolId)->files;
    for (const DeployedFile& file : files) {
        const DeployedFile* own = ledger.FindPatch(toolId)->File(file.name);
        // Under another patch's layer only the record changes. The file on disk belongs to the
        // covering patch, so it is not touched.
        if (own && ledger.CoveredBy(toolId, file.name)) {
            ledger.ReplaceLayer(toolId, file);
            continue;
        }
        // Touch comes before PlaceLayer because a new layer has to record the game's own file
        // under it, which is taken from the touched entry.
        const TouchedFile& touched = run.Touch(file.name, file.sha256);
        if (own) ledger.ReplaceLayer(toolId, file);
        else ledger.PlaceLayer(toolId, file, touched.gameSha256, touched.gameSize);
    }
    // With old files a and b and new files A and c, the first loop handles A and c, and this one
    // takes out only b, since a and A fold to the same name.
    for (const DeployedFile& file : old) {
        const bool kept = std::any_of(files.begin(), files.end(),
                                      [&](const DeployedFile& f) { return FoldedName(f.name) == FoldedName(file.name); });
        if (kept) continue;
        const RemovedFile removed = TakeOutLayer(run, toolId, file.name);
        // Only Failed stops the switch. A file left because it was changed on disk does not, and
        // TakeOutLayer keeps its layer recorded.
        if (removed.action == RemovedFile::Action::Failed) {
            error = "the file " + removed.name + " cannot give way: " + removed.cause;
            return false;
        }
    }
    return true;
}

}  // namespace

// Checks each recorded file of the chosen patches, touches those that can be put back and commits
// once at the end. Steps are appended to `repaired`, so the caller should pass it empty.
bool CGameDeployer::Repair(const std::set<int32_t>& toolIds, std::vector<RepairedFile>& repaired, std::string& error) {
    using Action = RepairedFile::Action;
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    CDeployLedger& ledger = run.Ledger();
    const std::vector<DeployedPatch> patches = ledger.Patches();
    for (const DeployedPatch& patch : patches) {
        // An empty set of ids selects every patch.
        if (!toolIds.empty() && !toolIds.count(patch.toolId)) continue;
        for (const DeployedFile& file : patch.files) {
            RepairedFile step{patch.toolId, file.name, Action::Intact};
            // The offer must come before the CanSupply calls below, or the output folder would not
            // count as a source.
            OfferSource(run, patch, file);
            if (ledger.CoveredBy(patch.toolId, file.name)) {
                // A kept copy that is gone or damaged is kept again from the output folder.
                const bool whole = run.KeptIsWhole(file.sha256);
                if (!whole) step.action = run.CanSupply(file.sha256) ? Action::Rekept : Action::NeedsPackage;
            } else if (LookAtFile(run.Packs() / file.name).sha256 != file.sha256) {
                // Without its bytes the file is left as it is: the package is to be installed again.
                step.action = run.CanSupply(file.sha256) ? Action::PutBack : Action::NeedsPackage;
                // Only a file that can be supplied is touched; one that needs its package stays
                // out of the change.
                if (step.action == Action::PutBack) run.Touch(file.name, file.sha256);
            }
            repaired.push_back(step);
        }
    }
    // The commit comes before the check for missing bytes, so the files that can be repaired are
    // repaired even when the result is false because of another one.
    if (!run.Commit(error)) return false;
    for (const RepairedFile& step : repaired)
        if (step.action == Action::NeedsPackage) {
            error = "the bytes of " + step.name + " are neither kept nor in the output folder of the patch " +
                    std::to_string(step.toolId);
            return false;
        }
    return true;
}

bool CGameDeployer::Update(const DeployPackage& package, std::string& error) {
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    CDeployLedger& ledger = run.Ledger();
    const DeployedPatch* known = ledger.FindPatch(package.toolId);
    if (!known) {
        error = "the patch " + std::to_string(package.toolId) + " is not deployed";
        return false;
    }
    std::vector<PackageFile> entries;
    // All files are read and hashed before the ledger is changed, so an unreadable package fails
    // with the ledger still as it was opened.
    if (!ReadPackageFiles(package, run, entries, error)) return false;
    std::vector<DeployedFile> files;
    for (const PackageFile& entry : entries) {
        run.Offer(entry.file.sha256, entry.source);
        files.push_back(entry.file);
    }
    DeployedPatch details = *known;
    details.package = package.name;
    // PackageToDeploy leaves the title empty when the tool is not in the state store; the title
    // already recorded is then kept.
    if (!package.title.empty()) details.title = package.title;
    details.version = package.version;
    details.forceUpdate = package.forceUpdate;
    details.source = package.sourceFolder;
    // The current state has to be kept before SetPatch and SwitchFiles replace the version and the
    // files.
    ledger.KeepAsPrevious(package.toolId);
    ledger.SetPatch(details);
    return SwitchFiles(run, package.toolId, files, error) && run.Commit(error);
}

bool CGameDeployer::Rollback(int32_t toolId, std::string& error) {
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    CDeployLedger& ledger = run.Ledger();
    const DeployedPatch* patch = ledger.FindPatch(toolId);
    if (!patch) {
        error = "the patch " + std::to_string(toolId) + " is not deployed";
        return false;
    }
    if (patch->previousFiles.empty()) {
        error = "the patch " + std::to_string(toolId) + " has no previous version to roll back to";
        return false;
    }
    // Copied because KeepAsPrevious below changes what the ledger holds as previous.
    const std::vector<DeployedFile> previous = patch->previousFiles;
    // Every file is checked before the first ledger change, so a rollback that lacks one file's
    // bytes does not begin.
    for (const DeployedFile& file : previous)
        if (!run.CanSupply(file.sha256)) {
            error = "the previous version's file " + file.name + " is no longer kept whole";
            return false;
        }
    const std::string previousVersion = patch->previousVersion;
    // Only the version goes back. The title, package name, source folder and forceUpdate stay as
    // they are now.
    DeployedPatch details = *patch;
    details.version = previousVersion;
    ledger.KeepAsPrevious(toolId);
    ledger.SetPatch(details);
    return SwitchFiles(run, toolId, previous, error) && run.Commit(error);
}
