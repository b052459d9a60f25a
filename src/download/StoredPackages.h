#pragma once
// An apply without the service: which selected tools can be delivered from the
// package store. A tool's package record comes from the package answer when one
// was read (from the cache), else from the answer cache's last record for the
// tool; the package is deliverable when the store holds it with that record's
// version. Every other tool is missing: no record, or not in the store as recorded.
#include <cstdint>
#include <map>
#include <vector>

#include "catalogue/PluginInfo.h"

class CAnswerCache;
class CPackageStore;

struct StoredPackages {
    std::map<int32_t, PluginInfo> present;  // by tool id, ready for the installer
    std::vector<int32_t> missing;           // in the order selected
};

// `cache` may be null (then only `answered` records count).
StoredPackages FindStoredPackages(const std::vector<int32_t>& ids, const std::map<int32_t, PluginInfo>& answered,
                                  CAnswerCache* cache, const CPackageStore& store);
