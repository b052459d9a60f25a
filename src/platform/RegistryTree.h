#pragma once
// The keys and values of one registry file, held in memory. Key paths are
// components joined by "\" without a leading or trailing "\"; names compare
// without regard to (ASCII) letter case, as Windows does.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform {

struct RegValue {
    std::u16string name;  // empty: the key's default value
    uint32_t type = 0;    // REG_SZ, REG_DWORD, ...
    std::string data;     // the bytes as Windows holds them (REG_SZ: UTF-16LE with its NUL)
};

struct RegKeyNode {
    std::u16string path;                       // as first written
    std::map<std::u16string, RegValue> values;  // by folded name
};

class RegistryTree {
public:
    // Lower-cases ASCII letters, so that lookups ignore letter case.
    static std::u16string Fold(std::u16string_view text);
    // Splits at "\", dropping empty components, and joins again.
    static std::u16string Normalize(std::u16string_view path);

    // True when the key was written or has a written descendant; the root always exists.
    bool HasKey(std::u16string_view path) const;
    // Null when the key or the value is missing.
    const RegValue* FindValue(std::u16string_view path, std::u16string_view name) const;

    // The key's node, made when missing.
    RegKeyNode& AddKey(std::u16string_view path);
    void SetValue(std::u16string_view path, const RegValue& value);
    static void SetValue(RegKeyNode& key, const RegValue& value);

    const std::map<std::u16string, RegKeyNode>& Keys() const { return m_keys; }

private:
    std::map<std::u16string, RegKeyNode> m_keys;  // by folded path
};

}  // namespace platform
