#pragma once
// The deployed set as the ledger records it: the narrow way in which patch
// sets see the ledger, so that they follow it as it grows (pins, layers).
//
// Today's ledger keeps per patch its id, package and version and the files it
// holds in the game, in the order the patches were deployed: a patch deployed
// later took the files it shares with an earlier one over. That order is the
// set's order. It keeps no catalogue names (the caller adds them from the
// catalogue) and no pins: every patch reads as not pinned, and a pin cannot be
// set (SetPatchPinned says so).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "selection/ImportPlan.h"
#include "selection/PatchSet.h"

struct DeployedSet {
    PatchSet set;                                     // lowest first; names empty
    std::map<int32_t, std::vector<PatchFile>> files;  // as recorded
    std::map<int32_t, std::string> packages;          // the package folder names (UTF-8)
};

// Reads the ledger in `dataFolder` against the game in `gameDir` (empty: not
// known). False with the reason when the ledger is damaged.
bool ReadDeployedSet(const std::filesystem::path& dataFolder, const std::filesystem::path& gameDir, DeployedSet& out,
                     std::string& error);

// Whether the ledger can keep pins; false while it cannot.
bool LedgerKeepsPins();
// Records the patch's pin. False with the reason when it cannot be recorded.
bool SetPatchPinned(const std::filesystem::path& dataFolder, int32_t id, bool pinned, std::string& error);
