#include "selection/DeployedSet.h"

#include "deploy/CGameDeployer.h"

bool ReadDeployedSet(const std::filesystem::path& dataFolder, const std::filesystem::path& gameDir, DeployedSet& out,
                     std::string& error) {
    out = DeployedSet();
    std::vector<DeployedPatchStatus> patches;
    if (!CGameDeployer(dataFolder, gameDir).Status(patches, error)) return false;
    for (const DeployedPatchStatus& status : patches) {
        const DeployedPatch& patch = status.patch;
        if (out.set.Find(patch.toolId)) continue;  // one game, one record per patch
        out.set.patches.push_back({patch.toolId, "", patch.version, false});
        out.packages[patch.toolId] = patch.package;
        std::vector<PatchFile>& files = out.files[patch.toolId];
        for (const DeployedFile& file : patch.files) files.push_back({file.name, file.sha256});
    }
    return true;
}

bool LedgerKeepsPins() { return false; }

bool SetPatchPinned(const std::filesystem::path&, int32_t, bool, std::string& error) {
    error = "the ledger keeps no pins yet";
    return false;
}
