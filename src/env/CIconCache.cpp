/*
 * Shows tool icons from memory, then from the icon folder, and only then by queuing a download
 * whose completion comes back through OnIconDownloaded. ShowTools and OnIconDownloaded share the
 * record of broken icons, so one failure in either counts towards the limit that stops fetching.
 * Detail pictures take a separate path with one waiting slot and their own record of failures, but
 * their tasks carry the same kind and tool id as icon tasks. The folder's size is settled after a
 * finished icon download, before the icon is decoded.
 */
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

CIconCache::CIconCache(ImageLoader loader, CDownloadModule& engine)
    : m_loader(std::move(loader)), m_engine(engine), m_folder(platform::Settings::Get().IconFolderBytes()) {
    CAppData::GetInstance().m_mapToolIcons.SetBound(platform::Settings::Get().IconMemoryBytes());
}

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

bool CIconCache::LoadIcon(const ToolInfo& tool, const std::u16string& path) {
    auto& icons = CAppData::GetInstance().m_mapToolIcons;
    // A picture already held for this id and file name spares the decoding; a failed decode leaves
    // the map without a new entry.
    if (icons.Reuse(tool.toolInfoId, tool.iconFileName)) return true;
    IBitmapPtr picture = m_loader ? m_loader(path, m_iconBound) : nullptr;
    if (!picture) return false;
    icons.Insert(tool.toolInfoId, tool.iconFileName, std::move(picture));
    return true;
}

// Names pass through NativePath because CIconFolder compares them with the native file names it
// reads from disk; another encoding would leave a kept file unprotected.
std::set<std::string> CIconCache::KeptFileNames() const {
    std::set<std::string> names;
    for (const std::string& name : CAppData::GetInstance().m_mapToolIcons.KeptFiles())
        names.insert(NativePath(platform::AnsiToWide(name)).filename().string());
    return names;
}

void CIconCache::ShowTools(const std::vector<ToolInfo>& tools) {
    CAppData& app = CAppData::GetInstance();
    std::vector<int32_t> shown;
    for (const ToolInfo& listed : tools) shown.push_back(listed.toolInfoId);
    // Set before any icon is loaded, and with every listed id, even those the catalogue lacks.
    app.m_mapToolIcons.SetOnScreen(shown);
    const auto& catalogue = app.m_mapTileTools;
    for (const ToolInfo& listed : tools) {
        auto found = catalogue.find(listed.toolInfoId);
        if (found == catalogue.end()) continue;
        const ToolInfo& tool = found->second;
        const std::u16string path = IconPath(tool);
        if (path.empty()) continue;
        if (m_givenUp.count(tool.toolInfoId)) continue;
        if (FileExists(path)) {
            // Touched even when the picture then comes from memory, since the file's time decides
            // which icons the folder drops first.
            CIconFolder::Touch(NativePath(path));
            if (LoadIcon(tool, path)) continue;
            // MayFetchAgain records the failure as it answers, so it must run once per failed
            // decode. If the broken file cannot be removed, nothing is queued.
            if (!MayFetchAgain(tool.toolInfoId) || !DropBrokenFile(path)) continue;
        }
        std::string url = CAppData::AnsiToUtf8(IconSourceUrl(tool.toolIconUrl));
        m_engine.add_task(new DownloadFileTask(std::move(url), platform::WideToAnsi(path), kKindPicture, tool.toolInfoId));
    }
}

bool CIconCache::OnIconDownloaded(int32_t toolInfoId) {
    // Comes before the early returns: a finished task may be the detail picture's, and the tool's
    // icon may be absent or unusable.
    TakeDetailPicture(toolInfoId);
    const auto& catalogue = CAppData::GetInstance().m_mapTileTools;
    auto found = catalogue.find(toolInfoId);
    if (found == catalogue.end()) return false;
    const std::u16string path = IconPath(found->second);
    if (path.empty() || !FileExists(path)) return false;
    m_folder.Added(NativePath(CAppData::GetInstance().m_strIconDir), NativePath(path), KeptFileNames());
    if (!FileExists(path)) return false;  // dropped at once: the folder's limit is below one page
    if (LoadIcon(found->second, path)) return true;
    // A picture that does not decode: drop it so that the next show asks again, once.
    if (MayFetchAgain(toolInfoId)) DropBrokenFile(path);
    return false;
}

// First failure of tool 7: the insert succeeds, giving true. Second: 7 is already there, so it
// joins m_givenUp and ShowTools skips it from then on.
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

std::u16string CIconCache::DetailPicturePath(const ToolInfo& tool) {
    // "a/b/c.png" gives "c.png". Without a slash, rfind gives npos, and npos + 1 wraps to 0, so
    // the whole text is the name.
    const std::string name = tool.picUrl.substr(tool.picUrl.rfind('/') + 1);
    if (!IsPlainFileName(name)) return {};
    return CAppData::GetInstance().m_strPictureDir + platform::AnsiToWide(name);
}

IBitmapPtr CIconCache::DetailPicture(const ToolInfo& tool, std::function<void(IBitmapPtr)> onArrived) {
    // Cleared first, so the previous caller's callback is forgotten even when this call returns
    // early.
    m_detailWaiting = {};
    const std::u16string path = DetailPicturePath(tool);
    if (path.empty() || !m_loader) return nullptr;
    if (FileExists(path)) {
        if (IBitmapPtr picture = m_loader(path, PictureBound{})) return picture;
        // A file that does not decode is fetched again once in a run.
        if (!m_brokenDetail.insert(tool.toolInfoId).second || !DropBrokenFile(path)) return nullptr;
    }
    m_detailWaiting = {tool.toolInfoId, path, std::move(onArrived)};
    std::string url = CAppData::AnsiToUtf8(IconSourceUrl(tool.picUrl));
    m_engine.add_task(new DownloadFileTask(std::move(url), platform::WideToAnsi(path), kKindPicture, tool.toolInfoId));
    return nullptr;
}

void CIconCache::TakeDetailPicture(int32_t toolInfoId) {
    // The callback test also covers the empty slot, whose id of 0 could equal a tool's.
    if (m_detailWaiting.toolInfoId != toolInfoId || !m_detailWaiting.onArrived) return;
    if (!FileExists(m_detailWaiting.path)) return;  // the tool's icon arrived, not its picture
    IBitmapPtr picture = m_loader(m_detailWaiting.path, PictureBound{});
    if (!picture) return;
    // The slot is emptied before the callback runs, because the callback may call DetailPicture
    // and fill it again; clearing afterwards would lose that new wait.
    auto onArrived = std::move(m_detailWaiting.onArrived);
    m_detailWaiting = {};
    onArrived(std::move(picture));
}
