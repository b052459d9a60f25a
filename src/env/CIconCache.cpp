#include "env/CIconCache.h"

#include <filesystem>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "download/DownloadFileTask.h"
#include "platform/FileExists.h"
#include "platform/IsPlainFileName.h"
#include "platform/NativePath.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

CIconCache::CIconCache(ImageLoader loader, CDownloadModule& engine) : m_loader(std::move(loader)), m_engine(engine) {}

CIconCache::CIconCache(ImageLoader loader) : CIconCache(std::move(loader), CDownloadModule::get_instance()) {}

bool CIconCache::IsPlainFileName(const std::string& name) { return platform::IsPlainFileName(name); }

std::string CIconCache::IconSourceUrl(const std::string& toolIconUrl) {
    if (toolIconUrl.compare(0, 4, "http") == 0) return toolIconUrl;
    return platform::Settings::Get().catalogue_url + toolIconUrl;
}

std::u16string CIconCache::IconPath(const ToolInfo& tool) {
    // The name comes from the service: it must not name a file outside the folder.
    if (!IsPlainFileName(tool.iconFileName)) return {};
    return CAppData::GetInstance().m_strIconDir + platform::AnsiToWide(tool.iconFileName);
}

bool CIconCache::LoadIcon(int32_t toolInfoId, const std::u16string& path) {
    auto& icons = CAppData::GetInstance().m_mapToolIcons;
    if (icons.count(toolInfoId)) return true;
    IBitmapPtr picture = m_loader ? m_loader(path) : nullptr;
    if (!picture) return false;
    icons.emplace(toolInfoId, std::move(picture));
    return true;
}

void CIconCache::ShowTools(const std::vector<ToolInfo>& tools) {
    const auto& catalogue = CAppData::GetInstance().m_mapTileTools;
    for (const ToolInfo& listed : tools) {
        auto found = catalogue.find(listed.toolInfoId);
        if (found == catalogue.end()) continue;
        const ToolInfo& tool = found->second;
        const std::u16string path = IconPath(tool);
        if (path.empty()) continue;
        if (m_givenUp.count(tool.toolInfoId)) continue;
        if (FileExists(path)) {
            if (LoadIcon(tool.toolInfoId, path)) continue;
            if (!MayFetchAgain(tool.toolInfoId) || !DropBrokenFile(path)) continue;
        }
        std::string url = CAppData::AnsiToUtf8(IconSourceUrl(tool.toolIconUrl));
        m_engine.add_task(new DownloadFileTask(std::move(url), platform::WideToAnsi(path), kKindPicture, tool.toolInfoId));
    }
}

bool CIconCache::OnIconDownloaded(int32_t toolInfoId) {
    const auto& catalogue = CAppData::GetInstance().m_mapTileTools;
    auto found = catalogue.find(toolInfoId);
    if (found == catalogue.end()) return false;
    const std::u16string path = IconPath(found->second);
    if (path.empty() || !FileExists(path)) return false;
    if (LoadIcon(toolInfoId, path)) return true;
    // A picture that does not decode: drop it so that the next show asks again, once.
    if (MayFetchAgain(toolInfoId)) DropBrokenFile(path);
    return false;
}

bool CIconCache::MayFetchAgain(int32_t toolInfoId) {
    if (m_brokenOnce.insert(toolInfoId).second) return true;
    m_givenUp.insert(toolInfoId);
    return false;
}

bool CIconCache::DropBrokenFile(const std::u16string& path) {
    // Without a loader nothing can tell a broken file from a good one.
    if (!m_loader) return false;
    std::error_code ec;
    return std::filesystem::remove(NativePath(path), ec);
}
