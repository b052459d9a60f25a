#pragma once
// The catalogue's conflict rule, for every flow that puts patches together: a
// patch conflicts with one placed before it when that one names it in its
// conflict list. The rule looks one way only (the later patch's own list is
// not read), as the window's selection does.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "catalogue/ToolInfo.h"

using ConflictLists = std::map<int32_t, std::set<int32_t>>;

// Each tool's conflict list, by tool id (tools without one are left out).
ConflictLists ConflictListsOf(const std::map<int32_t, ToolInfo>& tools);

// Every pair (earlier, later) of `order` where the earlier names the later.
std::vector<std::pair<int32_t, int32_t>> ConflictingPairs(const std::vector<int32_t>& order, const ConflictLists& lists);
