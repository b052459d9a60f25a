/*
 * Holds the process-wide state in one object, built on the first GetInstance call, and converts
 * texts between encodings. The mutex covers just the plugin map; the rest is read and written
 * without a lock.
 */
#include "state/CAppData.h"

#include <cstring>

#include "platform/TextCodec.h"

CAppData& CAppData::GetInstance() {
    static CAppData instance;
    return instance;
}

std::unique_lock<std::mutex> CAppData::LockPluginInfo() const {
    return std::unique_lock<std::mutex>(m_lockPluginInfo);
}

// The name is copied before the guard lets go. The mutex is not recursive, so a caller holding
// LockPluginInfo must not call this.
std::string CAppData::PluginName(int32_t toolInfoId) const {
    auto guard = LockPluginInfo();
    auto it = m_mapPluginInfo.find(toolInfoId);
    return it == m_mapPluginInfo.end() ? std::string() : it->second.name;
}

void CAppData::InitHeroTagIds() {
    for (int32_t id = 42; id <= 55; ++id) m_setHeroTagIds.insert(id);
    for (int32_t id : {71, 72, 73}) m_setHeroTagIds.insert(id);
}

std::string CAppData::GetTagIdByName(const std::u16string& name) const {
    for (const TagInfo& tag : m_setHeroTags)
        if (tag.tagName == name) return std::to_string(tag.tagId);
    return {};
}

namespace {
std::string UpToFirstNul(const std::string& text) { return text.substr(0, std::strlen(text.c_str())); }
}  // namespace

std::string CAppData::AnsiToUtf8(const std::string& text) {
    return platform::WideToUtf8(platform::AnsiToWide(UpToFirstNul(text)));
}

std::string CAppData::Utf8ToAnsi(const std::string& text) {
    return platform::WideToAnsi(platform::Utf8ToWide(UpToFirstNul(text)));
}

void CAppData::Reset() {
    m_setCategoryTags.clear();
    m_setHeroTags.clear();
    m_mapTileTools.clear();
    // Names the same map as the line above, so it is empty already.
    m_mapListTools.clear();
    m_nPageCount = 0;
    m_strTagFilter.clear();
    m_strSearchText.clear();
    m_strIconDir.clear();
    m_strPictureDir.clear();
    m_strModDir.clear();
    m_strDnfModDir.clear();
    m_strGameDir.clear();
    // A fresh map also puts the byte bound back to its default, which clear() would leave as set.
    m_mapToolIcons = CToolIconMap();
    {
        auto guard = LockPluginInfo();
        m_mapPluginInfo.clear();
    }
    m_nGameId = 0;
    m_strPkgId.clear();
    m_setHeroTagIds.clear();
}
