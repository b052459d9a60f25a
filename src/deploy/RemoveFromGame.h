#pragma once
// Taking deployed patches out of the game, for the command line's remove and
// the window's my-patches view alike: the same refusals, the same lock and the
// same exact undo (CGameDeployer::Remove).
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "deploy/CGameDeployer.h"

struct RemoveReport {
    enum class Outcome {
        Removed,        // every chosen patch is out of the game, what it replaced back
        GameRunning,    // "DNF.exe" runs: nothing was touched
        GameNotFound,   // the game folder is unknown: nothing was touched
        LedgerDamaged,  // the ledger cannot be read or written (or locked): see `error`
        NotDeployed,    // some chosen ids have no record (the others were taken out)
        Incomplete,     // some files were changed since they were placed or could not be put back; they stay recorded
    };
    Outcome outcome = Outcome::Removed;
    std::vector<RemovedFile> removed;
    std::vector<int32_t> notDeployed;
    std::string error;
};

// Takes the patches `toolIds` (every recorded one with `all`) out of the game
// in `gameDir` (empty: not found), with the ledger in `dataFolder` (the
// program's is DeployDataFolder()).
RemoveReport RemoveFromGame(const std::set<int32_t>& toolIds, bool all, const std::filesystem::path& gameDir,
                            const std::filesystem::path& dataFolder);

// One line per file of a remove: "<id>  <name>: <what happened>" (UTF-8).
std::string RemovedFileLine(const RemovedFile& file);
