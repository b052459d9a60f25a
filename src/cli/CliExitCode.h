#pragma once
// Exit codes of kzdnfbox-cli: they live beside the words of the outcomes they
// follow from.
#include "outcome/ExitCode.h"
