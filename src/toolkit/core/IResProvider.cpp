/*
 * Looks up resource bytes by type and name. The manager holds no bytes itself: it passes each
 * query to its providers from the newest to the oldest and stops at the first that succeeds, so a
 * later provider can override single resources of an earlier one. The memory provider folds both
 * parts of the key to lower case when storing and when reading.
 */
#include "toolkit/core/IResProvider.h"

#include "toolkit/core/AttrParse.h"

namespace soui {

void SplitResId(std::string_view id, std::string& type, std::string& name) {
    // The split is at the first colon, so "a:b:c" gives type "a" and name "b:c".
    size_t colon = id.find(':');
    if (colon == std::string_view::npos) {
        type.clear();
        name = std::string(Trim(id));
        return;
    }
    type = std::string(Trim(id.substr(0, colon)));
    name = std::string(Trim(id.substr(colon + 1)));
}

void SResProviderMem::Add(const std::string& type, const std::string& name, std::string bytes) {
    // Adding the same type and name again, in any case, replaces the earlier bytes.
    m_items[{ToLower(type), ToLower(name)}] = std::move(bytes);
}

bool SResProviderMem::HasResource(const std::string& type, const std::string& name) const {
    return m_items.count({ToLower(type), ToLower(name)}) > 0;
}

bool SResProviderMem::GetRawBuffer(const std::string& type, const std::string& name, std::string& out) const {
    auto it = m_items.find({ToLower(type), ToLower(name)});
    if (it == m_items.end()) return false;
    // The caller gets its own copy of the bytes.
    out = it->second;
    return true;
}

void SResProviderMgr::AddProvider(std::shared_ptr<IResProvider> provider) {
    // Null providers are dropped here, which lets the lookups call each entry without a check.
    if (provider) m_providers.push_back(std::move(provider));
}

void SResProviderMgr::RemoveAll() { m_providers.clear(); }

bool SResProviderMgr::HasResource(const std::string& type, const std::string& name) const {
    for (auto it = m_providers.rbegin(); it != m_providers.rend(); ++it)
        if ((*it)->HasResource(type, name)) return true;
    return false;
}

bool SResProviderMgr::GetRawBuffer(const std::string& type, const std::string& name, std::string& out) const {
    for (auto it = m_providers.rbegin(); it != m_providers.rend(); ++it)
        if ((*it)->GetRawBuffer(type, name, out)) return true;
    return false;
}

bool SResProviderMgr::GetRawBuffer(std::string_view resId, std::string& out) const {
    std::string type, name;
    // An id without a colon is looked up under the empty type.
    SplitResId(resId, type, name);
    return GetRawBuffer(type, name, out);
}

}  // namespace soui
