#pragma once
// The steps of an import around its plan, for the command line and the window
// alike: what the catalogue and the package store offer, which packages the
// installer delivers, and the deploy that leaves the game in the plan's order.
//
// Texts of the catalogue are in the ANSI code page (as the state store holds
// them); sets and plans are UTF-8.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/PluginInfo.h"
#include "catalogue/ToolInfo.h"
#include "selection/DeployedSet.h"
#include "selection/ImportPlan.h"

class CPackageStore;

// Gives the deployed patches the ledger has no name for their catalogue names.
void NameDeployedPatches(DeployedSet& deployed, const std::map<int32_t, ToolInfo>& tools);

// The inputs of PlanImport: `deployed` and `imported` as given; the catalogue
// from `tools` (every patch it has) with the versions of `packages` (the
// package answer, or the kept records offline); what `store` holds of the
// set's patches at their wanted and their current version, with the NPK files
// of each (the store's folder is `storeDir`, ending "/").
ImportInputs GatherImportInputs(const DeployedSet& deployed, const PatchSet& imported, bool replace,
                                const std::map<int32_t, ToolInfo>& tools, const std::map<int32_t, PluginInfo>& packages,
                                const CPackageStore& store, const std::u16string& storeDir);

struct DeliveryList {
    std::map<int32_t, PluginInfo> packages;  // for the installer, by tool id
    std::vector<int32_t> unmovable;          // added or changed patches whose package cannot be had at its version
};

// The package of each added or changed patch of `sequence` at its planned
// version: the answer's for the catalogue's current one, else a record of that
// version that the store holds (never one the installer would fetch under the
// wrong version). A kept patch needs none: it only moves.
DeliveryList PackagesToDeliver(const ImportPlan& plan, const std::vector<int32_t>& sequence,
                               const std::map<int32_t, PluginInfo>& packages, const DeployedSet& deployed,
                               const CPackageStore& store);

struct ImportOutcome {
    std::vector<std::string> lines;    // per patch what became of it (UTF-8, English)
    std::vector<int32_t> failed;       // could not be delivered or deployed
    std::vector<int32_t> pinsNotKept;  // the ledger could not record the pin
    std::string error;                 // the first failure
};

// Carries `sequence` out in order: an added patch is deployed from its output
// folder (`outputDir`, ending "/"), a changed one updated to it, and both, like
// a kept one, put on top of their overlaps (prefer); `undelivered` ones fail.
// Then the plan's pins are recorded. The caller has refused a running game.
ImportOutcome DeployImport(const ImportPlan& plan, const std::vector<int32_t>& sequence,
                           const std::map<int32_t, PluginInfo>& delivered, const std::vector<int32_t>& undelivered,
                           const std::u16string& outputDir, const std::filesystem::path& gameDir,
                           const std::filesystem::path& dataFolder);
