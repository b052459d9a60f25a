#pragma once
// One file to fetch: a catalogue picture (kind "1") or a patch package (kind "2").
#include <cstdint>
#include <memory>
#include <string>

#include "archive/ZipStreamFollower.h"
#include "download/CBaseTask.h"

inline constexpr char kKindPicture[] = "1";
inline constexpr char kKindPackage[] = "2";

class DownloadFileTask : public CBaseTask {
public:
    // `url` is UTF-8; `savePath` is in the ANSI code page; `id` is the toolInfoId.
    DownloadFileTask(std::string url, std::string savePath, std::string kind, int32_t id);

    std::string m_strUrl;
    std::string m_strSavePath;
    std::string m_strKind;
    int32_t m_nId = 0;
    // Set by the installer for package downloads: which install queued it, and
    // the package name its failure is reported under. 0 and empty otherwise.
    int32_t m_nInstallId = 0;
    std::string m_strName;
    // Set by the installer for package downloads: unpacks the package while
    // it arrives (started by the engine); null for pictures.
    std::shared_ptr<ZipStreamFollower> m_pFollower;
};
