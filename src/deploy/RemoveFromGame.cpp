/*
 * Carries out a removal and sums it up in one report. The game check comes first, and only when it
 * passes is a CGameDeployer made to take the patches out. The results per file are then logged
 * through RemovedFileLine and, with the deployer's answer, settle the outcome.
 */
#include "deploy/RemoveFromGame.h"

#include "deploy/GameRefusal.h"
#include "platform/DebugOutput.h"

namespace {

const char* ActionText(RemovedFile::Action action) {
    switch (action) {
        case RemovedFile::Action::Deleted: return "deleted";
        case RemovedFile::Action::Restored: return "restored the file under it";
        case RemovedFile::Action::AlreadyGone: return "not in the game";
        case RemovedFile::Action::LeftChanged:
            return "changed since it was placed (a game update or repair?); left as it is";
        case RemovedFile::Action::Uncovered: return "was covered by another patch; its layer is dropped";
        case RemovedFile::Action::Failed: return "could not be put back; left as it is";
    }
    return "?";
}

// Either action makes an otherwise successful removal Incomplete.
bool LeftInGame(const RemovedFile& file) {
    return file.action == RemovedFile::Action::LeftChanged || file.action == RemovedFile::Action::Failed;
}

}  // namespace

// Patch 12's a.NPK, Restored with `restored` 7, ends in "(the file of patch 7)"; with 0 it ends in
// "(the game's own file)".
std::string RemovedFileLine(const RemovedFile& file) {
    std::string line = std::to_string(file.toolId) + "  " + file.name + ": " + ActionText(file.action);
    if (file.action == RemovedFile::Action::Restored)
        line += file.restored ? " (the file of patch " + std::to_string(file.restored) + ")" : " (the game's own file)";
    if (file.action == RemovedFile::Action::Uncovered) line += " (patch " + std::to_string(file.restored) + " is on top)";
    return line + (file.cause.empty() ? "" : " (" + file.cause + ")");
}

RemoveReport RemoveFromGame(const std::set<int32_t>& toolIds, bool all, const std::filesystem::path& gameDir,
                            const std::filesystem::path& dataFolder) {
    using Outcome = RemoveReport::Outcome;
    RemoveReport report;
    const GameRefusal refusal = CheckGameForChange(gameDir);
    if (refusal == GameRefusal::GameRunning) report.outcome = Outcome::GameRunning;
    if (refusal == GameRefusal::GameNotFound) report.outcome = Outcome::GameNotFound;
    report.error = GameRefusalText(refusal);
    // The outcome starts as Removed, so another value here means a refusal; returning now keeps
    // the deployer from being made.
    if (report.outcome != Outcome::Removed) {
        platform::OutputDebugStringA("remove refused: " + report.error);
        return report;
    }
    CGameDeployer deployer(dataFolder, gameDir);
    // RemoveAll takes no list for missing ids, so NotDeployed cannot come of it.
    const bool done = all ? deployer.RemoveAll(report.removed, report.error)
                          : deployer.Remove(toolIds, report.removed, report.notDeployed, report.error);
    // Logged before `done` is looked at, so files listed before a failure are still told.
    for (const RemovedFile& file : report.removed) platform::OutputDebugStringA("remove: " + RemovedFileLine(file));
    if (!done) {
        report.outcome = Outcome::LedgerDamaged;
        platform::OutputDebugStringA("remove failed: " + report.error);
    } else if (!report.notDeployed.empty()) {
        // This outranks Incomplete: files left in the game then show only in `removed`.
        report.outcome = Outcome::NotDeployed;
    } else {
        for (const RemovedFile& file : report.removed)
            if (LeftInGame(file)) report.outcome = Outcome::Incomplete;
    }
    return report;
}
