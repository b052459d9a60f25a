#pragma once
// The tool icon cache in m_strIconDir: one file per icon file name, reused
// whenever it exists and decodes (no expiry). A file that does not decode (an
// error page, a transfer cut short) is deleted and fetched again, at most once per
// run and tool: a picture that stays broken is not fetched on every page. A tool whose file is
// missing has its icon queued with the download engine as a picture task
// (kind "1"); when that task's success event arrives, the picture is loaded.
// Loaded pictures go to CAppData::m_mapToolIcons and stay for the run; an
// entry there is never replaced. UI thread only.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/ToolInfo.h"
#include "toolkit/core/IBitmap.h"

class CDownloadModule;

class CIconCache {
public:
    // The toolkit's loading of an image file; null when it cannot be decoded.
    using ImageLoader = std::function<IBitmapPtr(const std::u16string& path)>;

    CIconCache(ImageLoader loader, CDownloadModule& engine);
    // The program's engine.
    explicit CIconCache(ImageLoader loader);

    // For each tool of a page being shown (looked up in m_mapTileTools by id,
    // skipped when absent or when its icon file name is not a plain file name):
    // loads the cached file, or queues its download.
    void ShowTools(const std::vector<ToolInfo>& tools);
    // A picture task of `toolInfoId` finished: loads the file when it exists.
    // True when the map now holds a picture for the tool.
    bool OnIconDownloaded(int32_t toolInfoId);

    // The picture of a tool's details (`picUrl`), cached in m_strPictureDir
    // under the last part of its address as icons are, and fetched as a
    // picture task of the tool (so within the pictures' size limit): the
    // picture when its file is there and decodes; else null, the download is
    // queued and `onArrived` gets the picture when that task's success loads
    // it. One detail picture is awaited at a time; a new call replaces it.
    IBitmapPtr DetailPicture(const ToolInfo& tool, std::function<void(IBitmapPtr)> onArrived);
    // The details are closed: nothing awaits the picture any more.
    void DropDetailPicture() { m_detailWaiting = {}; }

    // A name that stays inside the icon folder: not empty, not "." or "..", no
    // "\", "/" or ":".
    static bool IsPlainFileName(const std::string& name);
    // `toolIconUrl` when it begins with exactly "http", else the catalogue's
    // base address followed directly by it.
    static std::string IconSourceUrl(const std::string& toolIconUrl);

private:
    // The cached file of a tool, empty when its name is not plain.
    static std::u16string IconPath(const ToolInfo& tool);
    bool LoadIcon(int32_t toolInfoId, const std::u16string& path);
    // Deletes a cached file that did not decode; true when it is gone.
    bool DropBrokenFile(const std::u16string& path);

    // Records a broken picture of the tool; false when it had one before (no more fetching).
    bool MayFetchAgain(int32_t toolInfoId);

    // The cached file of a tool's detail picture, empty when its name is not plain.
    static std::u16string DetailPicturePath(const ToolInfo& tool);
    // A picture task of the tool finished: hands the awaited detail picture over.
    void TakeDetailPicture(int32_t toolInfoId);

    ImageLoader m_loader;
    CDownloadModule& m_engine;
    std::set<int32_t> m_brokenOnce;  // tools whose picture did not decode once
    std::set<int32_t> m_givenUp;     // ... and twice: not fetched again this run
    struct DetailWaiting {
        int32_t toolInfoId = 0;
        std::u16string path;
        std::function<void(IBitmapPtr)> onArrived;
    } m_detailWaiting;
    std::set<int32_t> m_brokenDetail;  // tools whose detail picture did not decode: not fetched again
};
