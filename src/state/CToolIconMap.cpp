/*
 * Keeps decoded pictures by icon file, with a second map from tool to file, so that tools naming
 * the same file share one picture. Showing or reusing a picture stamps it from a running clock.
 * When the kept sets, the bound or the contents change, DropPastBound lets go of the oldest
 * stamped pictures that no kept tool uses, until the rest fit.
 */
#include "state/CToolIconMap.h"

#include <algorithm>

namespace {

uint64_t PictureBytes(const IBitmap& picture) {
    const int64_t width = std::max(picture.Width(), 0), height = std::max(picture.Height(), 0);
    // Multiplied in 64 bits; a 64 by 64 picture counts as 16384 bytes.
    return static_cast<uint64_t>(width * height) * 4;
}

}  // namespace

IBitmapPtr CToolIconMap::Find(int32_t toolInfoId) const {
    auto file = m_fileOfTool.find(toolInfoId);
    if (file == m_fileOfTool.end()) return nullptr;
    auto entry = m_files.find(file->second);
    return entry == m_files.end() ? nullptr : entry->second.picture;
}

IBitmapPtr CToolIconMap::Reuse(int32_t toolInfoId, const std::string& fileName) {
    auto own = m_fileOfTool.find(toolInfoId);
    // The tool's own file goes before `fileName`, so a tool that already has a picture keeps it
    // even when another name is passed.
    auto entry = m_files.find(own != m_fileOfTool.end() ? own->second : fileName);
    if (entry == m_files.end()) return nullptr;
    entry->second.tools.insert(toolInfoId);
    m_fileOfTool.emplace(toolInfoId, entry->first);
    Touch(entry->second);
    return entry->second.picture;
}

IBitmapPtr CToolIconMap::Insert(int32_t toolInfoId, const std::string& fileName, IBitmapPtr picture) {
    if (IBitmapPtr held = Reuse(toolInfoId, fileName)) return held;
    if (!picture) return nullptr;
    Entry& entry = m_files[fileName];
    entry.picture = std::move(picture);
    entry.bytes = PictureBytes(*entry.picture);
    entry.tools.insert(toolInfoId);
    m_fileOfTool[toolInfoId] = fileName;
    Touch(entry);
    // Copied out first, since DropPastBound may erase this very entry when its tool is neither on
    // screen nor selected, and `entry` would then dangle.
    IBitmapPtr held = entry.picture;
    DropPastBound();
    return held;
}

void CToolIconMap::SetOnScreen(const std::vector<int32_t>& toolIds) {
    // The page that leaves is the one shown last: its pictures go last.
    TouchTools(m_onScreen);
    m_onScreen = std::set<int32_t>(toolIds.begin(), toolIds.end());
    TouchTools(m_onScreen);
    DropPastBound();
}

void CToolIconMap::SetSelected(const std::vector<int32_t>& toolIds) {
    // Stamped on leaving, so the picture of a tool just deselected is among the last to go.
    TouchTools(m_selected);
    m_selected = std::set<int32_t>(toolIds.begin(), toolIds.end());
    DropPastBound();
}

void CToolIconMap::SetBound(uint64_t boundBytes) {
    m_boundBytes = boundBytes;
    DropPastBound();
}

void CToolIconMap::TouchTools(const std::set<int32_t>& toolIds) {
    for (int32_t id : toolIds) {
        auto file = m_fileOfTool.find(id);
        if (file == m_fileOfTool.end()) continue;
        auto entry = m_files.find(file->second);
        if (entry != m_files.end()) Touch(entry->second);
    }
}

bool CToolIconMap::IsKept(const Entry& entry) const {
    for (int32_t id : entry.tools)
        if (m_onScreen.count(id) || m_selected.count(id)) return true;
    return false;
}

std::set<std::string> CToolIconMap::KeptFiles() const {
    std::set<std::string> files;
    for (const auto& [name, entry] : m_files)
        if (IsKept(entry)) files.insert(name);
    return files;
}

uint64_t CToolIconMap::Bytes() const {
    uint64_t bytes = 0;
    for (const auto& [name, entry] : m_files) bytes += entry.bytes;
    return bytes;
}

void CToolIconMap::DropPastBound() {
    std::vector<std::map<std::string, Entry>::iterator> loose;
    uint64_t looseBytes = 0;
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (IsKept(it->second)) continue;
        loose.push_back(it);
        looseBytes += it->second.bytes;
    }
    // Kept pictures do not count towards the bound. With a bound of 4 MB and three loose pictures
    // of 2 MB, the oldest goes and the other two stay.
    if (looseBytes <= m_boundBytes) return;
    std::sort(loose.begin(), loose.end(), [](auto a, auto b) { return a->second.lastShown < b->second.lastShown; });
    for (auto it : loose) {
        if (looseBytes <= m_boundBytes) break;
        looseBytes -= it->second.bytes;
        // Every tool sharing the file loses its mapping, or m_fileOfTool would name a file no
        // longer held.
        for (int32_t id : it->second.tools) m_fileOfTool.erase(id);
        m_files.erase(it);
    }
}

// The bound and the clock stay as they are.
void CToolIconMap::clear() {
    m_files.clear();
    m_fileOfTool.clear();
    m_onScreen.clear();
    m_selected.clear();
}
