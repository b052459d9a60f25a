#pragma once
// The named-id table: maps control names of the layouts to numeric ids, so
// that code can tell controls apart by number ranges. A window whose layout
// gives no "id" takes the id of its name from this table (0 when absent).
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace soui {

struct NamedIdEntry {
    const char* name;
    int id;
};

class SNamedID {
public:
    // Replaces the table. Later duplicates of a name are ignored.
    void Init(const NamedIdEntry* entries, size_t count);
    void Init(const std::vector<std::pair<std::string, int>>& entries);
    int IdOf(const std::string& name) const;   // 0 when the name is not listed
    std::string NameOf(int id) const;          // empty when the id is not listed
    size_t Count() const { return m_byName.size(); }

private:
    void Add(const std::string& name, int id);
    std::map<std::string, int> m_byName;
    std::map<int, std::string> m_byId;
};

}  // namespace soui
