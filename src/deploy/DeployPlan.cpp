#include "deploy/DeployPlan.h"

GameFileOp PlannedFile(const CDeployLedger& after, const TouchedFile& file) {
    const FileStack* stack = after.FindStack(file.name);
    if (!stack) return {file.name, file.gameSha256, file.gameSize};
    const DeployedFile* top = after.FindPatch(stack->layers.back())->File(stack->name);
    return {stack->name, top->sha256, top->size};
}

std::vector<GameFileOp> PlanGameFiles(const CDeployLedger& after, const std::vector<TouchedFile>& touched) {
    std::vector<GameFileOp> ops;
    for (const TouchedFile& file : touched) {
        const GameFileOp op = PlannedFile(after, file);
        const bool holds = op.sha256.empty() ? !file.disk.exists : file.disk.sha256 == op.sha256;
        if (!holds) ops.push_back(op);
    }
    return ops;
}
