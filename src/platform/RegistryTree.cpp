/*
 * Keeps keys in one flat sorted map rather than as linked nodes. Paths are normalized and folded
 * before they become map keys, so spelling variants meet at one entry, while each node keeps its
 * readable path. Parents need no entry of their own; HasKey infers them from the sort order.
 */
#include "platform/RegistryTree.h"

namespace platform {

std::u16string RegistryTree::Fold(std::u16string_view text) {
    std::u16string folded(text);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

std::u16string RegistryTree::Normalize(std::u16string_view path) {
    std::u16string result;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) {
            if (!result.empty()) result += u'\\';
            result.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

bool RegistryTree::HasKey(std::u16string_view path) const {
    std::u16string key = Fold(Normalize(path));
    if (key.empty() || m_keys.count(key)) return true;
    // The trailing "\" keeps siblings apart: for "a\b" the search starts at "a\b\", which matches
    // "a\b\c" but not "a\bc".
    std::u16string prefix = key + u'\\';
    auto it = m_keys.lower_bound(prefix);
    return it != m_keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

const RegValue* RegistryTree::FindValue(std::u16string_view path, std::u16string_view name) const {
    auto key = m_keys.find(Fold(Normalize(path)));
    if (key == m_keys.end()) return nullptr;
    auto value = key->second.values.find(Fold(name));
    return value == key->second.values.end() ? nullptr : &value->second;
}

RegKeyNode& RegistryTree::AddKey(std::u16string_view path) {
    std::u16string normal = Normalize(path);
    auto& node = m_keys[Fold(normal)];
    // A later call with other letter case keeps the first spelling.
    if (node.path.empty()) node.path = std::move(normal);
    return node;
}

void RegistryTree::SetValue(std::u16string_view path, const RegValue& value) { SetValue(AddKey(path), value); }

// Replaces type, data and the name's spelling together.
void RegistryTree::SetValue(RegKeyNode& key, const RegValue& value) { key.values[Fold(value.name)] = value; }

}  // namespace platform
