#pragma once
// The steps the deployer's commands share: reading a package's files under the
// names they take in the game, and taking a patch's layer out of a stack.
#include <filesystem>
#include <string>
#include <vector>

#include "deploy/CDeployRun.h"
#include "deploy/CGameDeployer.h"

// A package's file with the name it takes in ImagePacks2.
struct PackageFile {
    std::filesystem::path source;
    DeployedFile file;
};

// The package's NPK files, named as the game (and the ledger) already name
// them, letter case aside, with their sizes and SHA-256. False, with the
// reason, when there are none, two differ only in letter case, ImagePacks2
// holds two such names for one of them, or one cannot be read.
bool ReadPackageFiles(const DeployPackage& package, CDeployRun& run, std::vector<PackageFile>& files,
                      std::string& error);

// Takes the patch's layer of `name` out of its stack in the run: a covered
// layer is dropped, a top one gives way to the next layer (the patch below, or
// the game's own file), unless the file was changed since it was placed
// (LeftChanged) or that layer's bytes cannot be had (Failed); then the layer stays.
RemovedFile TakeOutLayer(CDeployRun& run, int32_t toolId, const std::string& name);

// The normalised path (symlinks of the folders resolved where they exist).
std::filesystem::path NormalPath(const std::filesystem::path& path);
