#pragma once
// "测试连接": asks the catalogue service at `catalogueUrl` for its game list,
// trusting `caFile` (empty: the system store), before these values are saved.
// The answer counts only when it is the service's ("code" 200 with "data"); any
// other outcome names its cause (OutcomeWords.h). Blocks for at most the connect limit (10 s)
// plus the answer (20 s in all).
#include <string>

#include "outcome/Outcome.h"

Outcome ProbeCatalogueService(const std::string& catalogueUrl, const std::string& caFile);
