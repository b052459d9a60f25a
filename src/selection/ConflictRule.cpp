/*
 * Finds the clashing patches of an order: ConflictListsOf collects the lists, and ConflictingPairs
 * checks each patch against those before it.
 */
#include "selection/ConflictRule.h"

ConflictLists ConflictListsOf(const std::map<int32_t, ToolInfo>& tools) {
    ConflictLists lists;
    for (const auto& [id, tool] : tools)
        if (!tool.conflictToolInfoIds.empty()) lists.emplace(id, tool.conflictToolInfoIds);
    return lists;
}

std::vector<std::pair<int32_t, int32_t>> ConflictingPairs(const std::vector<int32_t>& order, const ConflictLists& lists) {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // For the order 5, 7: if 5 lists 7 the pair is (5, 7); if only 7 lists 5, there is none.
    for (size_t later = 0; later < order.size(); ++later)
        for (size_t earlier = 0; earlier < later; ++earlier) {
            auto it = lists.find(order[earlier]);
            if (it != lists.end() && it->second.count(order[later])) pairs.emplace_back(order[earlier], order[later]);
        }
    return pairs;
}
