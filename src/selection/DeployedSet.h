#pragma once
// The deployed set as the ledger records it: the narrow way in which patch
// sets see the ledger, so that they follow it as it grows (pins, layers).
//
// The ledger keeps per patch its id, package, catalogue name, version and
// pin, and per file of ImagePacks2 a stack of layers. The set's order is one
// that every stack agrees with: a patch comes after each patch it covers;
// patches that share no file keep the ledger's order.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "selection/ImportPlan.h"
#include "selection/PatchSet.h"

struct DeployedSet {
    PatchSet set;                                     // lowest first
    std::map<int32_t, std::vector<PatchFile>> files;  // as recorded
    std::map<int32_t, std::string> packages;          // the package folder names (UTF-8)
    std::map<int32_t, std::string> previous;          // the version a rollback would give back
    std::map<int32_t, std::vector<PatchFile>> previousFiles;
};

// Reads the ledger in `dataFolder` against the game in `gameDir` (empty: not
// known). False with the reason when the ledger is damaged.
bool ReadDeployedSet(const std::filesystem::path& dataFolder, const std::filesystem::path& gameDir, DeployedSet& out,
                     std::string& error);

// Whether the ledger keeps pins.
bool LedgerKeepsPins();
// Records the patch's pin. False with the reason when it cannot be recorded
// (the patch is not deployed, the ledger cannot be written).
bool SetPatchPinned(const std::filesystem::path& dataFolder, int32_t id, bool pinned, std::string& error);
