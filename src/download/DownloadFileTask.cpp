/*
 * Moves the caller's strings into a download task and marks it as a file download.
 */
#include "download/DownloadFileTask.h"

#include <utility>

DownloadFileTask::DownloadFileTask(std::string url, std::string savePath, std::string kind, int32_t id)
    : m_strUrl(std::move(url)), m_strSavePath(std::move(savePath)), m_strKind(std::move(kind)), m_nId(id) {
    m_nType = TASK_DOWNLOAD_FILE;
}
