#include "selection/DeployedSet.h"

#include <map>
#include <set>

#include "deploy/CGameDeployer.h"

namespace {

// The patches lowest first: a patch comes after every patch it covers in some
// file; among patches free to come next, the ledger's order decides.
std::vector<const DeployedPatchStatus*> StackingOrder(const std::vector<DeployedPatchStatus>& patches) {
    std::vector<const DeployedPatchStatus*> order;
    std::set<int32_t> placed;
    std::vector<bool> taken(patches.size(), false);
    while (order.size() < patches.size()) {
        size_t next = patches.size();
        for (size_t i = 0; i < patches.size() && next == patches.size(); ++i) {
            if (taken[i]) continue;
            bool free = true;
            for (int32_t below : patches[i].covers) free = free && (placed.count(below) || below == patches[i].patch.toolId);
            if (free) next = i;
        }
        // Stacks that contradict each other cannot come from the ledger's own
        // steps; the ledger's order breaks such a circle.
        for (size_t i = 0; i < patches.size() && next == patches.size(); ++i)
            if (!taken[i]) next = i;
        taken[next] = true;
        placed.insert(patches[next].patch.toolId);
        order.push_back(&patches[next]);
    }
    return order;
}

}  // namespace

bool ReadDeployedSet(const std::filesystem::path& dataFolder, const std::filesystem::path& gameDir, DeployedSet& out,
                     std::string& error) {
    out = DeployedSet();
    std::vector<DeployedPatchStatus> patches;
    if (!CGameDeployer(dataFolder, gameDir).Status(patches, error)) return false;
    for (const DeployedPatchStatus* status : StackingOrder(patches)) {
        const DeployedPatch& patch = status->patch;
        if (out.set.Find(patch.toolId)) continue;  // one game, one record per patch
        out.set.patches.push_back({patch.toolId, FitSetName(patch.title), patch.version, patch.pinned});
        out.packages[patch.toolId] = patch.package;
        std::vector<PatchFile>& files = out.files[patch.toolId];
        for (const DeployedFile& file : patch.files) files.push_back({file.name, file.sha256});
        if (patch.previousFiles.empty()) continue;
        out.previous[patch.toolId] = patch.previousVersion;
        for (const DeployedFile& file : patch.previousFiles) out.previousFiles[patch.toolId].push_back({file.name, file.sha256});
    }
    return true;
}

bool LedgerKeepsPins() { return true; }

bool SetPatchPinned(const std::filesystem::path& dataFolder, int32_t id, bool pinned, std::string& error) {
    return CGameDeployer(dataFolder).SetPinned(id, pinned, error);
}
