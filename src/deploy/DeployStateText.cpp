/*
 * Names file states and reduces a patch's files to the single state that matters most, using a
 * private ranking.
 */
#include "deploy/DeployStateText.h"

namespace {

// The ranking is spelled out here so that it does not depend on the enum's order.
int Weight(DeployFileState state) {
    switch (state) {
        case DeployFileState::Intact: return 0;
        case DeployFileState::Covered: return 1;
        case DeployFileState::Missing: return 2;
        case DeployFileState::Changed: return 3;
    }
    return 0;
}

}  // namespace

const char* DeployFileStateText(DeployFileState state) {
    switch (state) {
        case DeployFileState::Intact: return "intact";
        case DeployFileState::Covered: return "covered";
        case DeployFileState::Missing: return "missing";
        case DeployFileState::Changed: return "changed";
    }
    return "?";
}

DeployFileState PatchStateOf(const DeployedPatchStatus& status) {
    DeployFileState worst = DeployFileState::Intact;
    // Covered, Changed, Missing weigh 1, 3, 2, so the result is Changed.
    for (const DeployedFileStatus& file : status.files)
        if (Weight(file.state) > Weight(worst)) worst = file.state;
    return worst;
}
