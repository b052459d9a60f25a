/*
 * Compares wanted and present hashes, so files that are already right cause no write.
 */
#include "deploy/DeployPlan.h"

std::vector<GameFileOp> PlanGameFiles(const CDeployLedger& after, const std::vector<TouchedFile>& touched) {
    std::vector<GameFileOp> ops;
    for (const TouchedFile& file : touched) {
        GameFileOp op{file.name, file.gameSha256, file.gameSize};
        if (const FileStack* stack = after.FindStack(file.name)) {
            const DeployedFile* top = after.FindPatch(stack->layers.back())->File(stack->name);
            op = {stack->name, top->sha256, top->size};
        }
        // An unreadable entry has an empty hash: it differs from any wanted bytes, and still
        // counts as present when deletion is wanted.
        const bool holds = op.sha256.empty() ? !file.disk.exists : file.disk.sha256 == op.sha256;
        if (!holds) ops.push_back(op);
    }
    return ops;
}
