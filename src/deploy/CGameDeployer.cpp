/*
 * Places the NPK files of packages in the game's ImagePacks2, takes them out again, reorders them
 * and reports on them. An operation opens a CDeployRun, which holds the ledger for its duration;
 * the changes are made in that ledger in memory and reach the disk through Commit, or through
 * SaveLedger when no game file is involved. Returning before either call therefore abandons the
 * changes made so far. Queries open a run too but never commit. Output lists are filled while the
 * change is being prepared, so they describe the game only when the call returns true.
 */
#include "deploy/CGameDeployer.h"

#include <algorithm>
#include <map>

#include "deploy/CDeployRun.h"
#include "deploy/DeploySteps.h"
#include "deploy/FileSha256.h"
#include "platform/IsNpkFileName.h"

namespace fs = std::filesystem;

namespace {

// Hashes the kept copy afresh instead of relying on its file name. A copy that cannot be read
// counts as Missing, one that reads but hashes differently as Changed; `state` is set in each
// case, so a caller may ignore the result.
bool KeptHolds(const CDeployLedger& ledger, const std::string& sha256, DeployFileState& state) {
    std::string sha;
    uint64_t size = 0;
    if (!FileSha256(ledger.KeptFile(sha256), sha, size)) state = DeployFileState::Missing;
    else state = sha == sha256 ? DeployFileState::Intact : DeployFileState::Changed;
    return state == DeployFileState::Intact;
}

// A covered file is judged by its kept copy, since the game holds another patch's bytes under that
// name; an uncovered one is judged by the file in the game.
DeployedFileStatus FileStatus(const CDeployLedger& ledger, const DeployedPatch& patch, const DeployedFile& file,
                              bool checkKept) {
    DeployedFileStatus status{file, DeployFileState::Intact, ledger.CoveredBy(patch.toolId, file.name), {},
                              DeployFileState::Covered};
    if (status.coveredBy) {
        status.state = DeployFileState::Covered;
        DeployFileState kept = DeployFileState::Intact;
        // A whole kept copy leaves the state at Covered, not Intact; only a missing or differing
        // copy replaces it.
        if (checkKept && !KeptHolds(ledger, file.sha256, kept)) status.state = kept;
    } else {
        const DiskFile disk = LookAtFile(patch.imagePacks / file.name);
        status.state = disk.sha256 == file.sha256 ? DeployFileState::Intact
                       : disk.exists              ? DeployFileState::Changed
                                                  : DeployFileState::Missing;
    }
    const FileStack* stack = ledger.FindStack(file.name);
    // Only the lowest layer lies directly on the game's own file. With layers 7 and 9, bottom
    // first, patch 7 reports the game's hash and patch 9 reports none.
    if (stack && stack->layers.front() == patch.toolId) status.replacedSha256 = stack->gameSha256;
    if (checkKept && !status.replacedSha256.empty()) KeptHolds(ledger, status.replacedSha256, status.original);
    return status;
}

}  // namespace

std::vector<fs::path> PackageNpkFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that an entry whose type cannot be read is skipped without
        // ending the loop, as an error in `ec` does.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsNpkFileName(it->path().filename().string()))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

CGameDeployer::CGameDeployer(fs::path dataFolder, fs::path gameDir)
    : m_folder(std::move(dataFolder)), m_gameDir(std::move(gameDir)) {}

// Stays empty for an unknown game, as appending to an empty path would give a relative
// "ImagePacks2" under the current directory.
fs::path CGameDeployer::GamePacks() const { return m_gameDir.empty() ? fs::path() : m_gameDir / "ImagePacks2"; }

bool CGameDeployer::Deploy(const DeployPackage& package, const fs::path& gameDir, std::string& error,
                           std::vector<std::string>* placed) {
    std::error_code ec;
    const fs::path packs = NormalPath(gameDir / "ImagePacks2");
    if (!fs::is_directory(packs, ec)) {
        error = "the game has no ImagePacks2 folder at " + packs.string();
        return false;
    }
    {
        // Another version of a deployed patch is an update: the files it no longer has go.
        CDeployLedger ledger(m_folder);
        const DeployedPatch* known = ledger.Load(error, packs) ? ledger.FindPatch(package.toolId) : nullptr;
        // Both versions must be known and differ: "1.0" to "1.1" goes to Update, while "1.0"
        // again, or an empty version on either side, is placed by the code below.
        if (known && !known->version.empty() && !package.version.empty() && known->version != package.version) {
            CGameDeployer updater(m_folder, gameDir);
            updater.SetProgress(m_progress);
            if (!updater.Update(package, error)) return false;
            if (placed)
                for (const fs::path& source : PackageNpkFiles(package.sourceFolder)) placed->push_back(source.filename().string());
            return true;
        }
        // A failed load is not final here: Open below first finishes a journal left behind, then
        // reads the ledger again and gives its own reason if that fails.
        error.clear();
    }
    CDeployRun run(m_folder, packs);
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    std::vector<PackageFile> files;
    if (!ReadPackageFiles(package, run, files, error)) return false;
    CDeployLedger& ledger = run.Ledger();
    DeployedPatch details;
    // Starts from the existing record, so that what the package does not supply, such as the list
    // of files already placed, is carried over.
    if (const DeployedPatch* known = ledger.FindPatch(package.toolId)) details = *known;
    details.toolId = package.toolId;
    details.package = package.name;
    details.title = package.title;
    details.version = package.version;
    details.forceUpdate = package.forceUpdate;
    details.imagePacks = packs;
    details.source = package.sourceFolder;
    ledger.SetPatch(details);
    for (const PackageFile& entry : files) {
        run.Offer(entry.file.sha256, entry.source);
        // The hash about to be placed is passed along so that a file already holding those bytes
        // is not taken for a newer file of the game. Use the returned reference before the next
        // Touch: the run keeps its touched files in a vector, which may move them as it grows.
        const TouchedFile& touched = run.Touch(entry.file.name, entry.file.sha256);
        if (touched.disk.exists && touched.disk.sha256.empty()) {
            error = (packs / entry.file.name).string() + " is not a readable file";
            return false;
        }
        ledger.PlaceLayer(package.toolId, entry.file, touched.gameSha256, touched.gameSize);
    }
    if (!run.Commit(error)) return false;
    if (placed)
        for (const PackageFile& entry : files) placed->push_back(entry.file.name);
    return true;
}

// Although const, this can write to the game and the ledger, because Open carries out a journal
// left by a killed process.
bool CGameDeployer::Status(std::vector<DeployedPatchStatus>& patches, std::string& error, bool checkKept) const {
    patches.clear();
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    const CDeployLedger& ledger = run.Ledger();
    for (const DeployedPatch& patch : ledger.Patches()) {
        DeployedPatchStatus status{patch, {}, ledger.Covering(patch.toolId), ledger.CoveredByAny(patch.toolId)};
        for (const DeployedFile& file : patch.files) status.files.push_back(FileStatus(ledger, patch, file, checkKept));
        patches.push_back(std::move(status));
    }
    return true;
}

bool CGameDeployer::FindOverlaps(const std::vector<DeployPackage>& packages, std::vector<FileOverlap>& overlaps,
                                 std::string& error) const {
    overlaps.clear();
    CDeployRun run(m_folder, GamePacks());
    if (!run.Open(error)) return false;
    const CDeployLedger& ledger = run.Ledger();
    struct Placing {
        int32_t id;
        std::string sha256;
        bool incoming;
    };
    std::map<std::string, std::pair<std::string, std::vector<Placing>>> byName;  // folded name -> name, placers
    // Patches about to be placed are left out of the deployed side, so that a package is not
    // reported as overlapping its own earlier files.
    std::set<int32_t> incomingIds;
    for (const DeployPackage& package : packages) incomingIds.insert(package.toolId);
    for (const FileStack& stack : ledger.Stacks()) {
        auto& entry = byName[FoldedName(stack.name)];
        entry.first = stack.name;
        for (int32_t id : stack.layers)
            if (!incomingIds.count(id)) entry.second.push_back({id, ledger.FindPatch(id)->File(stack.name)->sha256, false});
    }
    for (const DeployPackage& package : packages)
        for (const fs::path& source : PackageNpkFiles(package.sourceFolder)) {
            std::string sha;
            uint64_t size = 0;
            if (!FileSha256(source, sha, size)) continue;
            auto& entry = byName[FoldedName(source.filename().string())];
            if (entry.first.empty()) entry.first = source.filename().string();
            entry.second.push_back({package.toolId, sha, true});
        }
    for (const auto& [folded, entry] : byName) {
        const auto& placers = entry.second;
        bool differ = false, incoming = false;
        for (const Placing& placing : placers) {
            // Comparing with the first hash is enough: if none differs from it, all are equal.
            // Hashes A, A, B set `differ` at the third.
            differ = differ || placing.sha256 != placers.front().sha256;
            incoming = incoming || placing.incoming;
        }
        // Deployed patches that overlap only each other are passed over, as no package adds to
        // that stack.
        if (placers.size() < 2 || !differ || !incoming) continue;
        FileOverlap overlap{entry.first, {}, {}};
        for (const Placing& placing : placers) (placing.incoming ? overlap.incoming : overlap.deployed).push_back(placing.id);
        overlaps.push_back(overlap);
    }
    return true;
}

bool CGameDeployer::Remove(const std::set<int32_t>& toolIds, std::vector<RemovedFile>& removed,
                           std::vector<int32_t>& notDeployed, std::string& error) {
    return RemoveChosen(toolIds, false, removed, notDeployed, error);
}

bool CGameDeployer::RemoveAll(std::vector<RemovedFile>& removed, std::string& error) {
    std::vector<int32_t> notDeployed;
    return RemoveChosen({}, true, removed, notDeployed, error);
}

// An empty `toolIds` chooses nothing unless `all` is set. Unrecorded ids are reported and do not
// stop the others; everything chosen goes into one Commit.
bool CGameDeployer::RemoveChosen(const std::set<int32_t>& toolIds, bool all, std::vector<RemovedFile>& removed,
                                 std::vector<int32_t>& notDeployed, std::string& error) {
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    CDeployLedger& ledger = run.Ledger();
    for (int32_t id : toolIds)
        if (!ledger.FindPatch(id)) notDeployed.push_back(id);
    // Copies, because taking out layers changes the ledger whose list of patches would otherwise
    // be walked at the same time.
    std::vector<DeployedPatch> chosen;
    for (const DeployedPatch& patch : ledger.Patches())
        if (all || toolIds.count(patch.toolId)) chosen.push_back(patch);
    for (const DeployedPatch& patch : chosen)
        for (const DeployedFile& file : patch.files) removed.push_back(TakeOutLayer(run, patch.toolId, file.name));
    return run.Commit(error);
}

bool CGameDeployer::Prefer(int32_t toolId, std::vector<std::string>& raised, std::string& error) {
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    CDeployLedger& ledger = run.Ledger();
    const DeployedPatch* patch = ledger.FindPatch(toolId);
    if (!patch) {
        error = "the patch " + std::to_string(toolId) + " is not deployed";
        return false;
    }
    // Copied for the same reason: RaiseLayer changes the ledger that `patch` points into.
    const std::vector<DeployedFile> files = patch->files;
    for (const DeployedFile& file : files) {
        if (!ledger.CoveredBy(toolId, file.name)) continue;
        // Covered bytes are not in the game, so they must be obtainable before the layer may go on
        // top. One file that fails this gives up the whole change, including layers already raised
        // in memory.
        if (!run.CanSupply(file.sha256)) {
            error = "the kept copy of " + file.name + " of the patch " + std::to_string(toolId) +
                    " is missing or damaged (see verify and repair)";
            return false;
        }
        run.Touch(file.name, file.sha256);
        ledger.RaiseLayer(toolId, file.name);
        raised.push_back(file.name);
    }
    return run.Commit(error);
}

bool CGameDeployer::SetPinned(int32_t toolId, bool pinned, std::string& error) {
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error)) return false;
    if (!run.Ledger().FindPatch(toolId)) {
        error = "the patch " + std::to_string(toolId) + " is not deployed";
        return false;
    }
    run.Ledger().SetPinned(toolId, pinned);
    return run.SaveLedger(error);
}

bool CGameDeployer::ForgetFilesLocked(const std::vector<fs::path>& deleted, std::string& error) {
    if (deleted.empty()) return true;
    CDeployRun run(m_folder, GamePacks());
    run.SetProgress(m_progress);
    if (!run.Open(error, true)) return false;
    CDeployLedger& ledger = run.Ledger();
    const std::string before = ledger.Text();
    for (const fs::path& file : deleted) {
        const fs::path folder = NormalPath(file.parent_path());
        // A deleted file counts only if its folder is one a patch was deployed to; the same name
        // elsewhere is ignored. ForgetFile works by name for the whole stack, so one match
        // suffices, and leaving the loop at once avoids walking a list it may have changed.
        for (const DeployedPatch& patch : ledger.Patches())
            if (patch.imagePacks == folder) {
                ledger.ForgetFile(file.filename().string());
                break;
            }
    }
    // Equal text means no deleted file was recorded, and the ledger is then not written.
    return ledger.Text() == before || run.SaveLedger(error);
}
