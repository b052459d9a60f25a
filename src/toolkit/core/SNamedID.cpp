/*
 * Keeps a name-to-id map and an id-to-name map, and refills both on each Init.
 */
#include "toolkit/core/SNamedID.h"

namespace soui {

void SNamedID::Add(const std::string& name, int id) {
    // A repeated name stops here, before its second id can enter m_byId.
    if (!m_byName.emplace(name, id).second) return;
    // The first name of a shared id stays: after "ok" = 1 and "yes" = 1, NameOf(1) gives "ok".
    m_byId.emplace(id, name);
}

void SNamedID::Init(const NamedIdEntry* entries, size_t count) {
    m_byName.clear();
    m_byId.clear();
    for (size_t i = 0; i < count; ++i)
        if (entries[i].name) Add(entries[i].name, entries[i].id);
}

void SNamedID::Init(const std::vector<std::pair<std::string, int>>& entries) {
    m_byName.clear();
    m_byId.clear();
    for (const auto& [name, id] : entries) Add(name, id);
}

int SNamedID::IdOf(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? 0 : it->second;
}

std::string SNamedID::NameOf(int id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? std::string() : it->second;
}

}  // namespace soui
