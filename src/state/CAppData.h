#pragma once
// The process-wide state store: what the catalogue service sent, the local folders,
// the game folder, the loaded icons and the filters of the paged tool list.
// A plain data holder: every member is public and has no lock. All members belong to
// the UI thread, except m_mapPluginInfo, which the download worker also reads; both
// sides go through LockPluginInfo() for that map.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "catalogue/PluginInfo.h"
#include "catalogue/TagInfo.h"
#include "catalogue/ToolInfo.h"
#include "state/CToolIconMap.h"

class CAppData {
public:
    static CAppData& GetInstance();

    std::set<TagInfo> m_setCategoryTags;
    std::set<TagInfo> m_setHeroTags;
    std::map<int32_t, ToolInfo> m_mapTileTools;
    // The list view's map. Both maps always receive the same records, so the
    // records are stored once: this names the tile map.
    std::map<int32_t, ToolInfo>& m_mapListTools = m_mapTileTools;
    int32_t m_nPageCount = 0;
    std::string m_strTagFilter;
    std::string m_strSearchText;
    std::u16string m_strIconDir;
    std::u16string m_strPictureDir;
    std::u16string m_strModDir;
    std::u16string m_strDnfModDir;
    std::u16string m_strGameDir;
    // The loaded tool icons, by tool id. Bounded: it holds the pictures of the
    // tools on screen and selected and a few pages more (CToolIconMap).
    CToolIconMap m_mapToolIcons;
    std::map<int32_t, PluginInfo> m_mapPluginInfo;
    int32_t m_nGameId = 0;
    std::string m_strPkgId;
    std::set<int32_t> m_setHeroTagIds;

    // Guards m_mapPluginInfo between the UI thread's refill and the worker's read.
    std::unique_lock<std::mutex> LockPluginInfo() const;
    // The package name of `toolInfoId`, read under the lock; empty when absent.
    std::string PluginName(int32_t toolInfoId) const;

    // 42..55, then 71, 72, 73.
    void InitHeroTagIds();
    // The tagId of the first hero tag (ascending tagId) named exactly `name`, in
    // decimal; empty when none matches.
    std::string GetTagIdByName(const std::u16string& name) const;

    // ANSI code page <-> UTF-8; empty text on empty input or a failed conversion.
    // The input is read up to its first NUL.
    static std::string AnsiToUtf8(const std::string& text);
    static std::string Utf8ToAnsi(const std::string& text);

    // Resets every member to its initial state (for tests).
    void Reset();

private:
    CAppData() = default;
    mutable std::mutex m_lockPluginInfo;
};
