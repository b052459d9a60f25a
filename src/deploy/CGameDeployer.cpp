/*
 * Copies a package's NPK files into ImagePacks2 and takes them out again, using the ledger as a
 * journal. Deploy and RemoveChosen save it before they place or take out a recorded file and again
 * afterwards, so a run that stops between leaves a state that Classify can compare with the disk.
 * A file that no record covers is copied to the kept folder before it is replaced, and a remove
 * puts it back from there. Deploy, Status and RemoveChosen take the lock themselves, while
 * ForgetFilesLocked relies on its caller's.
 */
#include "deploy/CGameDeployer.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "deploy/FileSha256.h"
#include "deploy/PlaceFile.h"
#include "platform/FreeSpace.h"
#include "platform/IsNpkFileName.h"

namespace fs = std::filesystem;

namespace {

struct OnDisk {
    bool exists = false;
    std::string sha256;  // empty when it is not a readable regular file
    uint64_t size = 0;
};

// symlink_status does not follow links, so a symlink in the file's place exists but has no hash.
// It therefore never passes for the file that was placed.
OnDisk Look(const fs::path& file) {
    OnDisk disk;
    std::error_code ec;
    fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status)) return disk;
    disk.exists = true;
    if (fs::is_regular_file(status)) FileSha256(file, disk.sha256, disk.size);
    return disk;
}

// The order of the tests matters, with the placed content first. Say a deploy replacing content A
// with B was stopped: B on disk is Intact, A is NotInGame because the step was not made, other
// content is Changed, and no file is Missing. For a stopped remove the other side is the kept
// original, or no file if there was none.
DeployFileState Classify(const DeployedPatch& patch, const DeployedFile& file, const OnDisk& disk) {
    if (disk.exists && disk.sha256 == file.sha256) return DeployFileState::Intact;
    if (patch.state != DeployedPatch::State::Deployed) {
        // Stopped part-way: what was there on the other side of the step counts as "not ours".
        const std::string& other =
            patch.state == DeployedPatch::State::Deploying ? file.beforeSha256 : file.replacedSha256;
        // An absent file matches only an empty hash. The test for a non-empty disk hash keeps an
        // unreadable file from matching an empty one and passing for absent.
        if (disk.exists ? (!disk.sha256.empty() && disk.sha256 == other) : other.empty())
            return DeployFileState::NotInGame;
    }
    return disk.exists ? DeployFileState::Changed : DeployFileState::Missing;
}

// Looks only at the folder itself, not below it. Sorting gives a fixed order of placing, since a
// directory is listed in no particular order.
std::vector<fs::path> NpkFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsNpkFileName(it->path().filename().string()))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Works as far as it can: a leftover that cannot be deleted stays and stops nothing. Both callers
// hold the ledger's lock, which keeps other deploys and removes out meanwhile.
void RemoveLeftovers(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (IsPlaceFileLeftover(it->path().filename().string())) fs::remove(it->path(), ignored);
    }
}

// Resolves symlinks in the part that exists and tolerates a missing rest. If that fails, the path
// is tidied as text only.
fs::path Normal(const fs::path& path) {
    std::error_code ec;
    fs::path normal = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : normal;
}

// A copy of `file` (whose content has `sha256`) in the kept folder, checked.
bool KeepAside(const CDeployLedger& ledger, const fs::path& file, const std::string& sha256) {
    // Copies are named by content, so two replaced files with equal content share one. A good copy
    // is reused and a spoilt one is written again. Hashing after the copy also catches a source
    // that changed since it was planned.
    const fs::path kept = ledger.KeptFile(sha256);
    std::string sha;
    uint64_t size = 0;
    if (FileSha256(kept, sha, size) && sha == sha256) return true;
    std::error_code ec;
    fs::create_directories(kept.parent_path(), ec);
    return PlaceFile(file, kept) && FileSha256(kept, sha, size) && sha == sha256;
}

// Puts the kept original back: empty, or why it cannot be.
std::string Restore(const CDeployLedger& ledger, const std::string& sha256, const fs::path& target) {
    const fs::path kept = ledger.KeptFile(sha256);
    std::string sha;
    uint64_t size = 0;
    if (!FileSha256(kept, sha, size)) return "its kept original " + kept.string() + " cannot be read";
    // Checked before the target is touched, so a spoilt copy never replaces a file in the game.
    // The kept copy stays here; DropUnusedKeptFiles clears it once no record names it.
    if (sha != sha256) return "its kept original " + kept.string() + " is not the file that was kept (SHA-256 differs)";
    if (!PlaceFile(kept, target)) return "cannot write " + target.string();
    return {};
}

// Folds ASCII letters only; the bytes of other UTF-8 characters stay as they are, so names
// differing in the case of such letters count as different.
std::string Folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// False, naming them, when two of the package's files differ only in letter case.
bool NoCaseTwins(const std::vector<fs::path>& sources, const std::string& package, std::string& error) {
    std::map<std::string, std::string> seen;
    for (const fs::path& source : sources) {
        const std::string name = source.filename().string();
        // emplace keeps the first entry, so it->second is the spelling met first. Twins such as
        // A.NPK and a.NPK must stop the deploy, as both could be given the same target name.
        auto [it, fresh] = seen.emplace(Folded(name), name);
        if (fresh) continue;
        error = "the package " + package + " has two files whose names differ only in letter case: " + it->second +
                " and " + name;
        return false;
    }
    return true;
}

// The name a package's file takes in ImagePacks2: its own, unless the game or
// the ledger (`known`) already has that file under another letter case, which
// the game under Wine would see as the same file. False when several names
// in `known` compete for it.
bool TargetName(const std::string& name, const std::vector<std::string>& known, std::string& target, std::string& error) {
    // A set, because a name often comes twice in known: once from the folder and once from a
    // record.
    std::set<std::string> twins;
    for (const std::string& other : known)
        if (Folded(other) == Folded(name)) twins.insert(other);
    // The exact spelling wins even when other spellings exist beside it.
    if (twins.empty() || twins.count(name)) {
        target = name;
        return true;
    }
    if (twins.size() == 1) {
        // With sprite.NPK known, a package's Sprite.NPK is placed as sprite.NPK and replaces it
        // instead of adding a second file.
        target = *twins.begin();
        return true;
    }
    error = "ImagePacks2 has " + std::to_string(twins.size()) + " files whose names differ from " + name +
            " only in letter case (" + *twins.begin() + ", " + *twins.rbegin() + "); the game sees one of them";
    return false;
}

// The names of ImagePacks2's entries and of every record's file (all in that folder).
std::vector<std::string> KnownNames(const fs::path& packs, const std::vector<DeployedPatch>& patches) {
    // Recorded names count even when the file is gone from the folder. Otherwise a new spelling
    // would get a second record beside the old one.
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(packs, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    for (const DeployedPatch& patch : patches)
        for (const DeployedFile& file : patch.files) names.push_back(file.name);
    return names;
}

// Room for the copies: `placeBytes` into ImagePacks2 and `keepBytes` into the
// data folder's kept files, counted together when both are on one file system.
bool HasRoom(const fs::path& packs, uint64_t placeBytes, const fs::path& keptFolder, uint64_t keepBytes,
             std::string& error) {
    // If either stat fails, the folders are treated as lying on separate file systems and checked
    // one by one.
    struct stat packsInfo {}, keptInfo {};
    const bool oneDevice = ::stat(packs.c_str(), &packsInfo) == 0 && ::stat(keptFolder.c_str(), &keptInfo) == 0 &&
                           packsInfo.st_dev == keptInfo.st_dev;
    std::string message;
    // On one device, placing 300 MB and keeping 200 MB needs 500 MB. Two separate checks would
    // both pass with 350 MB free.
    if (oneDevice) placeBytes += keepBytes;
    if (!platform::HasFreeSpace(packs, placeBytes, message)) {
        error = message + " in " + packs.string();
        return false;
    }
    if (oneDevice || keepBytes == 0 || platform::HasFreeSpace(keptFolder, keepBytes, message)) return true;
    error = message + " in " + keptFolder.string();
    return false;
}

// The record of `name` in `packs` held by any patch, or null.
DeployedFile* FindOwner(std::vector<DeployedPatch>& patches, const fs::path& packs, const std::string& name,
                        DeployedPatch** owner) {
    // owner is set only when a record is found. Both pointers reach into the vectors and are valid
    // only until something is added or erased there.
    for (DeployedPatch& patch : patches) {
        if (patch.imagePacks != packs) continue;
        for (DeployedFile& file : patch.files)
            if (file.name == name) {
                *owner = &patch;
                return &file;
            }
    }
    return nullptr;
}

struct DeployPlan {
    std::vector<std::pair<fs::path, std::string>> steps;  // source, name in the game
    std::vector<std::string> toKeep;                      // names whose file is kept aside
    uint64_t placeBytes = 0, keepBytes = 0;
};

// The deploy worked out in memory before anything is written: each file's
// record in `entry` (taken over from `others` when another patch placed it),
// what is kept aside, and the room the copies take.
bool PlanDeploy(const std::vector<fs::path>& sources, const fs::path& packs, const std::vector<std::string>& known,
                DeployedPatch& entry, std::vector<DeployedPatch>& others, DeployPlan& plan, std::string& error) {
    // On false, entry and others may be half changed. That stays in memory, because Deploy then
    // returns without saving the ledger.
    for (const fs::path& source : sources) {
        DeployedFile record;
        if (!TargetName(source.filename().string(), known, record.name, error)) return false;
        if (!FileSha256(source, record.sha256, record.size)) {
            error = "cannot read " + source.string();
            return false;
        }
        const fs::path target = packs / record.name;
        const OnDisk before = Look(target);
        // A folder, a symlink or an unreadable file stands in the way. Its content cannot be
        // hashed, so it could be neither kept aside nor recognised later.
        if (before.exists && before.sha256.empty()) {
            error = target.string() + " is not a readable file";
            return false;
        }
        auto mine = std::find_if(entry.files.begin(), entry.files.end(), [&](const DeployedFile& f) { return f.name == record.name; });
        DeployedPatch* owner = nullptr;
        if (mine != entry.files.end()) {
            // The original is carried over, not the version being replaced. If the game's file O
            // was replaced by A and now B comes, the record still names O, and a remove brings
            // back O rather than A.
            record.replacedSha256 = mine->replacedSha256;
            entry.files.erase(mine);
        } else if (DeployedFile* other = FindOwner(others, packs, record.name, &owner)) {
            record.replacedSha256 = other->replacedSha256;
            // The file moves from the other patch to this one along with its original, so removing
            // the other patch later leaves it alone. The erase invalidates other, so its hash is
            // copied first.
            owner->files.erase(owner->files.begin() + (other - owner->files.data()));
        } else if (before.exists) {
            // No record covers this file, so it is not the program's own and is the only kind that
            // needs a new copy.
            plan.toKeep.push_back(record.name);
            plan.keepBytes += before.size;
            record.replacedSha256 = before.sha256;
        }
        record.beforeSha256 = before.sha256;
        // Equal content is not copied again and needs no room. Otherwise the full size counts,
        // with nothing deducted for the file being replaced.
        if (record.beforeSha256 != record.sha256) plan.placeBytes += record.size;
        entry.files.push_back(record);
        plan.steps.emplace_back(source, record.name);
    }
    return true;
}

// The erase moves the remaining patches, so references into the vector must be taken after this
// call.
void DropEmptyPatches(std::vector<DeployedPatch>& patches) {
    patches.erase(std::remove_if(patches.begin(), patches.end(), [](const DeployedPatch& p) { return p.files.empty(); }),
                  patches.end());
}

}  // namespace

CGameDeployer::CGameDeployer(fs::path dataFolder, fs::path gameDir)
    : m_folder(std::move(dataFolder)), m_gameDir(std::move(gameDir)) {}

// An empty path tells Load that the game is not known; it then only holds the records against one
// another.
fs::path CGameDeployer::GamePacks() const { return m_gameDir.empty() ? fs::path() : m_gameDir / "ImagePacks2"; }

// A failure before the first Save leaves the recorded files as they were. A failure after it
// leaves the record as Deploying, and running the deploy again finishes the job: files already
// placed match their hash and are skipped, and the originals are carried over from the record.
bool CGameDeployer::Deploy(const DeployPackage& package, const fs::path& gameDir, std::string& error,
                           std::vector<std::string>* placed) {
    CDeployLedger::Lock lock(m_folder);
    if (!lock.Held()) {
        error = lock.Failure();
        return false;
    }
    std::error_code ec;
    // The resolved form is what gets recorded, because Load refuses a folder spelled in another
    // way.
    const fs::path packs = Normal(gameDir / "ImagePacks2");
    if (!fs::is_directory(packs, ec)) {
        error = "the game has no ImagePacks2 folder at " + packs.string();
        return false;
    }
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error, packs)) return false;
    RemoveLeftovers(packs);
    const std::vector<fs::path> sources = NpkFiles(package.sourceFolder);
    if (sources.empty()) {
        error = "the package " + package.name + " has no NPK files in " + package.sourceFolder.string();
        return false;
    }
    if (!NoCaseTwins(sources, package.name, error)) return false;
    // Taken before this tool's earlier record leaves the ledger, so that its names count as known
    // too.
    const std::vector<std::string> known = KnownNames(packs, ledger.m_patches);

    DeployedPatch entry;
    entry.toolId = package.toolId;
    entry.imagePacks = packs;
    auto same = [&](const DeployedPatch& p) { return p.toolId == package.toolId && p.imagePacks == packs; };
    auto existing = std::find_if(ledger.m_patches.begin(), ledger.m_patches.end(), same);
    if (existing != ledger.m_patches.end()) {
        entry = *existing;  // files placed by an earlier version stay recorded
        ledger.m_patches.erase(existing);
    }
    entry.package = package.name;
    entry.version = package.version;
    entry.state = DeployedPatch::State::Deploying;

    DeployPlan plan;
    if (!PlanDeploy(sources, packs, known, entry, ledger.m_patches, plan, error)) return false;
    if (!HasRoom(packs, plan.placeBytes, m_folder, plan.keepBytes, error)) return false;
    // The copies come before the ledger that names them. A stop between the two leaves only an
    // unneeded copy, which a later clean-up deletes; the other order could leave a record without
    // its original.
    for (const std::string& name : plan.toKeep) {
        auto record = std::find_if(entry.files.begin(), entry.files.end(), [&](const DeployedFile& f) { return f.name == name; });
        if (!KeepAside(ledger, packs / name, record->replacedSha256)) {
            error = "cannot keep a copy of " + (packs / name).string() + " before replacing it";
            return false;
        }
    }
    DropEmptyPatches(ledger.m_patches);
    ledger.m_patches.push_back(entry);
    // From here on the disk knows what is about to change. Placing a file before this Save could
    // leave it in the game with no record.
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }

    // Stays valid because no patch is added or erased after this point.
    DeployedPatch& recorded = ledger.m_patches.back();
    for (const auto& [source, name] : plan.steps) {
        auto record = std::find_if(recorded.files.begin(), recorded.files.end(), [&](const DeployedFile& f) { return f.name == name; });
        if (record->beforeSha256 != record->sha256 && !PlaceFile(source, packs / name)) {
            error = "cannot place " + (packs / name).string();
            return false;
        }
        // Names are also reported for files that already had the right content and were not
        // copied.
        if (placed) placed->push_back(name);
    }
    recorded.state = DeployedPatch::State::Deployed;
    // These hashes have a meaning only while a deploy runs. If the Save below fails, the ledger on
    // disk still says Deploying, and the placed files are recognised by their own hash.
    for (DeployedFile& file : recorded.files) file.beforeSha256.clear();
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }
    ledger.DropUnusedKeptFiles();
    return true;
}

// Hashes every recorded file, so its time grows with their sizes. It changes neither the ledger
// nor the game.
bool CGameDeployer::Status(std::vector<DeployedPatchStatus>& patches, std::string& error) const {
    patches.clear();
    CDeployLedger::Lock lock(m_folder);
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error, GamePacks())) return false;
    for (const DeployedPatch& patch : ledger.m_patches) {
        DeployedPatchStatus status{patch, {}};
        for (const DeployedFile& file : patch.files)
            status.files.push_back({file, Classify(patch, file, Look(patch.imagePacks / file.name))});
        patches.push_back(std::move(status));
    }
    return true;
}

bool CGameDeployer::Remove(const std::set<int32_t>& toolIds, std::vector<RemovedFile>& removed,
                           std::vector<int32_t>& notDeployed, std::string& error) {
    return RemoveChosen(toolIds, false, removed, notDeployed, error);
}

bool CGameDeployer::RemoveAll(std::vector<RemovedFile>& removed, std::string& error) {
    // Stays empty, since no ids are asked for, and is dropped.
    std::vector<int32_t> notDeployed;
    return RemoveChosen({}, true, removed, notDeployed, error);
}

bool CGameDeployer::RemoveChosen(const std::set<int32_t>& toolIds, bool all, std::vector<RemovedFile>& removed,
                                 std::vector<int32_t>& notDeployed, std::string& error) {
    CDeployLedger::Lock lock(m_folder);
    if (!lock.Held()) {
        error = lock.Failure();
        return false;
    }
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error, GamePacks())) return false;
    auto chosen = [&](const DeployedPatch& p) { return all || toolIds.count(p.toolId) > 0; };
    // An id without a record is reported but is no failure; the other ids are still removed.
    for (int32_t id : toolIds)
        if (std::none_of(ledger.m_patches.begin(), ledger.m_patches.end(), [id](const DeployedPatch& p) { return p.toolId == id; }))
            notDeployed.push_back(id);
    // All chosen patches are marked in one Save before the first file is touched, so a stop
    // anywhere in the loop leaves each of them known as Removing.
    for (DeployedPatch& patch : ledger.m_patches)
        if (chosen(patch)) patch.state = DeployedPatch::State::Removing;
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }
    using Action = RemovedFile::Action;
    for (DeployedPatch& patch : ledger.m_patches) {
        if (!chosen(patch)) continue;
        RemoveLeftovers(patch.imagePacks);
        std::vector<DeployedFile> left;
        for (const DeployedFile& file : patch.files) {
            const fs::path target = patch.imagePacks / file.name;
            // Because the state is Removing, a file that an earlier stopped run already restored
            // is NotInGame here. Without the mark it would look Changed and stay recorded.
            const DeployFileState state = Classify(patch, file, Look(target));
            Action action = Action::AlreadyGone;
            std::string cause;
            std::error_code ec;
            if (state == DeployFileState::Changed) {
                // The content is neither what was placed nor the original, so it is left alone and
                // its record is kept.
                action = Action::LeftChanged;
            } else if (state == DeployFileState::NotInGame || (state == DeployFileState::Missing && file.replacedSha256.empty())) {
                action = Action::AlreadyGone;
            } else if (!file.replacedSha256.empty()) {
                // Reached for an intact file and also for a missing one with a kept original, so
                // the original returns even if the placed file was deleted by other means.
                cause = Restore(ledger, file.replacedSha256, target);
                action = cause.empty() ? Action::Restored : Action::Failed;
            } else {
                // Only an intact file that replaced nothing gets here, so what is deleted is the
                // content that was placed.
                action = fs::remove(target, ec) && !ec ? Action::Deleted : Action::Failed;
                if (ec) cause = "cannot delete " + target.string() + " (" + ec.message() + ")";
            }
            if (action == Action::LeftChanged || action == Action::Failed) left.push_back(file);
            removed.push_back({patch.toolId, file.name, action, cause});
        }
        // Files that were left or failed stay recorded, and the patch counts as Deployed again, so
        // a later remove can retry them. A patch with none left is dropped below.
        patch.files = left;
        patch.state = DeployedPatch::State::Deployed;
    }
    DropEmptyPatches(ledger.m_patches);
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }
    // Must follow the Save: if that fails, the ledger on disk still names the originals, and their
    // copies have to remain.
    ledger.DropUnusedKeptFiles();
    return true;
}

// The caller must already hold the lock. Taking it here would open the file a second time and wait
// forever for the caller's own flock.
bool CGameDeployer::ForgetFilesLocked(const std::vector<fs::path>& deleted, std::string& error) {
    if (deleted.empty()) return true;
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error, GamePacks())) return false;
    std::set<fs::path> gone;
    // Only the parent folder is resolved, since the file itself is already deleted. This gives the
    // same form as the recorded folder, so the paths can be compared directly.
    for (const fs::path& file : deleted) gone.insert(Normal(file.parent_path()) / file.filename());
    bool changed = false;
    for (DeployedPatch& patch : ledger.m_patches) {
        auto end = std::remove_if(patch.files.begin(), patch.files.end(),
                                  [&](const DeployedFile& f) { return gone.count(patch.imagePacks / f.name) > 0; });
        // remove_if returns the end when nothing matched. If that holds for each patch, the ledger
        // is not rewritten.
        changed = changed || end != patch.files.end();
        patch.files.erase(end, patch.files.end());
    }
    if (!changed) return true;
    DropEmptyPatches(ledger.m_patches);
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }
    // A forgotten record no longer names its original, so that copy is deleted too, unless another
    // record has the same hash. It is not put back into the game.
    ledger.DropUnusedKeptFiles();
    return true;
}
