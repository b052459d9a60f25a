#include "deploy/CGameDeployer.h"

#include <algorithm>

#include "deploy/FileSha256.h"
#include "deploy/PlaceFile.h"
#include "platform/IsNpkFileName.h"

namespace fs = std::filesystem;

namespace {

struct OnDisk {
    bool exists = false;
    std::string sha256;  // empty when it is not a readable regular file
};

OnDisk Look(const fs::path& file) {
    OnDisk disk;
    std::error_code ec;
    fs::file_status status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status)) return disk;
    disk.exists = true;
    uint64_t size = 0;
    if (fs::is_regular_file(status)) FileSha256(file, disk.sha256, size);
    return disk;
}

DeployFileState Classify(const DeployedPatch& patch, const DeployedFile& file, const OnDisk& disk) {
    if (disk.exists && disk.sha256 == file.sha256) return DeployFileState::Intact;
    if (patch.state != DeployedPatch::State::Deployed) {
        // Stopped part-way: what was there on the other side of the step counts as "not ours".
        const std::string& other =
            patch.state == DeployedPatch::State::Deploying ? file.beforeSha256 : file.replacedSha256;
        if (disk.exists ? (!disk.sha256.empty() && disk.sha256 == other) : other.empty())
            return DeployFileState::NotInGame;
    }
    return disk.exists ? DeployFileState::Changed : DeployFileState::Missing;
}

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

void RemoveLeftovers(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (IsPlaceFileLeftover(it->path().filename().string())) fs::remove(it->path(), ignored);
    }
}

fs::path Normal(const fs::path& path) {
    std::error_code ec;
    fs::path normal = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : normal;
}

// A copy of `file` (whose content has `sha256`) in the kept folder, checked.
bool KeepAside(const CDeployLedger& ledger, const fs::path& file, const std::string& sha256) {
    const fs::path kept = ledger.KeptFile(sha256);
    std::string sha;
    uint64_t size = 0;
    if (FileSha256(kept, sha, size) && sha == sha256) return true;
    std::error_code ec;
    fs::create_directories(kept.parent_path(), ec);
    return PlaceFile(file, kept) && FileSha256(kept, sha, size) && sha == sha256;
}

bool Restore(const CDeployLedger& ledger, const std::string& sha256, const fs::path& target) {
    const fs::path kept = ledger.KeptFile(sha256);
    std::string sha;
    uint64_t size = 0;
    return FileSha256(kept, sha, size) && sha == sha256 && PlaceFile(kept, target);
}

// The record of `name` in `packs` held by any patch, or null.
DeployedFile* FindOwner(std::vector<DeployedPatch>& patches, const fs::path& packs, const std::string& name,
                        DeployedPatch** owner) {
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

void DropEmptyPatches(std::vector<DeployedPatch>& patches) {
    patches.erase(std::remove_if(patches.begin(), patches.end(), [](const DeployedPatch& p) { return p.files.empty(); }),
                  patches.end());
}

}  // namespace

CGameDeployer::CGameDeployer(fs::path dataFolder) : m_folder(std::move(dataFolder)) {}

bool CGameDeployer::Deploy(const DeployPackage& package, const fs::path& gameDir, std::string& error,
                           std::vector<std::string>* placed) {
    CDeployLedger::Lock lock(m_folder);
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error)) return false;
    std::error_code ec;
    const fs::path packs = Normal(gameDir / "ImagePacks2");
    if (!fs::is_directory(packs, ec)) {
        error = "the game has no ImagePacks2 folder at " + packs.string();
        return false;
    }
    RemoveLeftovers(packs);
    const std::vector<fs::path> sources = NpkFiles(package.sourceFolder);
    if (sources.empty()) {
        error = "the package " + package.name + " has no NPK files in " + package.sourceFolder.string();
        return false;
    }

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

    for (const fs::path& source : sources) {
        DeployedFile record;
        record.name = source.filename().string();
        if (!FileSha256(source, record.sha256, record.size)) {
            error = "cannot read " + source.string();
            return false;
        }
        const fs::path target = packs / record.name;
        const OnDisk before = Look(target);
        if (before.exists && before.sha256.empty()) {
            error = target.string() + " is not a readable file";
            return false;
        }
        auto mine = std::find_if(entry.files.begin(), entry.files.end(), [&](const DeployedFile& f) { return f.name == record.name; });
        DeployedPatch* owner = nullptr;
        if (mine != entry.files.end()) {
            record.replacedSha256 = mine->replacedSha256;
            entry.files.erase(mine);
        } else if (DeployedFile* other = FindOwner(ledger.m_patches, packs, record.name, &owner)) {
            record.replacedSha256 = other->replacedSha256;
            owner->files.erase(owner->files.begin() + (other - owner->files.data()));
        } else if (before.exists) {
            if (!KeepAside(ledger, target, before.sha256)) {
                error = "cannot keep a copy of " + target.string() + " before replacing it";
                return false;
            }
            record.replacedSha256 = before.sha256;
        }
        record.beforeSha256 = before.sha256;
        entry.files.push_back(record);
    }
    DropEmptyPatches(ledger.m_patches);
    ledger.m_patches.push_back(entry);
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }

    DeployedPatch& recorded = ledger.m_patches.back();
    for (const fs::path& source : sources) {
        const std::string name = source.filename().string();
        auto record = std::find_if(recorded.files.begin(), recorded.files.end(), [&](const DeployedFile& f) { return f.name == name; });
        if (record->beforeSha256 != record->sha256 && !PlaceFile(source, packs / name)) {
            error = "cannot place " + (packs / name).string();
            return false;
        }
        if (placed) placed->push_back(name);
    }
    recorded.state = DeployedPatch::State::Deployed;
    for (DeployedFile& file : recorded.files) file.beforeSha256.clear();
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }
    ledger.DropUnusedKeptFiles();
    return true;
}

bool CGameDeployer::Status(std::vector<DeployedPatchStatus>& patches, std::string& error) const {
    patches.clear();
    CDeployLedger::Lock lock(m_folder);
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error)) return false;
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
    CDeployLedger::Lock lock(m_folder);
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error)) return false;
    auto chosen = [&](const DeployedPatch& p) { return toolIds.count(p.toolId) > 0; };
    for (int32_t id : toolIds)
        if (std::none_of(ledger.m_patches.begin(), ledger.m_patches.end(), [id](const DeployedPatch& p) { return p.toolId == id; }))
            notDeployed.push_back(id);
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
            const DeployFileState state = Classify(patch, file, Look(target));
            Action action = Action::AlreadyGone;
            std::error_code ec;
            if (state == DeployFileState::Changed) {
                action = Action::LeftChanged;
            } else if (state == DeployFileState::NotInGame || (state == DeployFileState::Missing && file.replacedSha256.empty())) {
                action = Action::AlreadyGone;
            } else if (!file.replacedSha256.empty()) {
                action = Restore(ledger, file.replacedSha256, target) ? Action::Restored : Action::Failed;
            } else {
                action = fs::remove(target, ec) && !ec ? Action::Deleted : Action::Failed;
            }
            if (action == Action::LeftChanged || action == Action::Failed) left.push_back(file);
            removed.push_back({patch.toolId, file.name, action});
        }
        patch.files = left;
        patch.state = DeployedPatch::State::Deployed;
    }
    DropEmptyPatches(ledger.m_patches);
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }
    ledger.DropUnusedKeptFiles();
    return true;
}

bool CGameDeployer::ForgetFiles(const std::vector<fs::path>& deleted, std::string& error) {
    if (deleted.empty()) return true;
    CDeployLedger::Lock lock(m_folder);
    CDeployLedger ledger(m_folder);
    if (!ledger.Load(error)) return false;
    std::set<fs::path> gone;
    for (const fs::path& file : deleted) gone.insert(Normal(file.parent_path()) / file.filename());
    bool changed = false;
    for (DeployedPatch& patch : ledger.m_patches) {
        auto end = std::remove_if(patch.files.begin(), patch.files.end(),
                                  [&](const DeployedFile& f) { return gone.count(patch.imagePacks / f.name) > 0; });
        changed = changed || end != patch.files.end();
        patch.files.erase(end, patch.files.end());
    }
    if (!changed) return true;
    DropEmptyPatches(ledger.m_patches);
    if (!ledger.Save()) {
        error = "cannot write the ledger " + ledger.File().string();
        return false;
    }
    ledger.DropUnusedKeptFiles();
    return true;
}
