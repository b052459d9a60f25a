#pragma once
// The tool icon cache in m_strIconDir: one file per icon file name, reused
// whenever it exists and decodes (no expiry). A file that does not decode (an
// error page, a transfer cut short) is deleted and fetched again, at most once per
// run and tool: a picture that stays broken is not fetched on every page. A tool whose file is
// missing has its icon queued with the download engine as a picture task
// (kind "1"); when that task's success event arrives, the picture is loaded.
// Loaded pictures go to CAppData::m_mapToolIcons, one per file, decoded at most
// at the size the tiles draw them; that map keeps those of the page shown and
// of the selection and lets older ones go, which a later showing loads again
// from the file. The folder keeps within icon_folder_mb, dropping the icons
// shown longest ago (CIconFolder). UI thread only.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/ToolInfo.h"
#include "env/CIconFolder.h"
#include "toolkit/core/IBitmap.h"

class CDownloadModule;

class CIconCache {
public:
    // The largest picture worth decoding, in pixels; 0 = as large as the file's.
    struct PictureBound {
        int width = 0;
        int height = 0;
    };
    // The toolkit's loading of an image file, scaled down to fit `bound` when
    // larger; null when it cannot be decoded.
    using ImageLoader = std::function<IBitmapPtr(const std::u16string& path, PictureBound bound)>;

    CIconCache(ImageLoader loader, CDownloadModule& engine);
    // The program's engine.
    explicit CIconCache(ImageLoader loader);

    // For each tool of a page being shown (looked up in m_mapTileTools by id,
    // skipped when absent or when its icon file name is not a plain file name):
    // loads the cached file, or queues its download. The page's tools are the
    // ones on screen from now on.
    void ShowTools(const std::vector<ToolInfo>& tools);
    // The size the tiles draw their pictures at (device pixels); icons decode
    // no larger. Until it is set they decode at their own size.
    void SetIconBound(PictureBound bound) { m_iconBound = bound; }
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
    bool LoadIcon(const ToolInfo& tool, const std::u16string& path);
    // The native names of the files whose pictures are on screen or selected.
    std::set<std::string> KeptFileNames() const;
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
    PictureBound m_iconBound;
    CIconFolder m_folder;
    std::set<int32_t> m_brokenOnce;  // tools whose picture did not decode once
    std::set<int32_t> m_givenUp;     // ... and twice: not fetched again this run
    struct DetailWaiting {
        int32_t toolInfoId = 0;
        std::u16string path;
        std::function<void(IBitmapPtr)> onArrived;
    } m_detailWaiting;
    std::set<int32_t> m_brokenDetail;  // tools whose detail picture did not decode: not fetched again
};
