#pragma once
// How the state of deployed files is named: the command line's status words
// and the state of a whole patch that the window's my-patches view shows.
#include "deploy/CGameDeployer.h"

// "intact", "covered", "missing" or "changed".
const char* DeployFileStateText(DeployFileState state);

// A patch is as its worst file: changed before missing before covered;
// intact when every file is (also when it has none).
DeployFileState PatchStateOf(const DeployedPatchStatus& status);
