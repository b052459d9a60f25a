/*
 * Sorts the selected ids into deliverable and missing ones by checking each tool's record against
 * the store.
 */
#include "download/StoredPackages.h"

#include <optional>

#include "cache/AnswerFallBack.h"
#include "cache/CAnswerCache.h"
#include "download/CPackageStore.h"

StoredPackages FindStoredPackages(const std::vector<int32_t>& ids, const std::map<int32_t, PluginInfo>& answered,
                                  CAnswerCache* cache, const CPackageStore& store) {
    StoredPackages result;
    for (int32_t id : ids) {
        std::optional<PluginInfo> plugin;
        // An answered record wins: the cache is not asked for that id, even when the store lacks
        // the answered version.
        if (auto it = answered.find(id); it != answered.end()) plugin = it->second;
        else if (cache) plugin = KeptPackage(*cache, id);
        if (plugin && store.IsPresent(*plugin)) result.present.emplace(id, std::move(*plugin));
        else result.missing.push_back(id);
    }
    return result;
}
