#pragma once
// Downloads one address into a file with byte progress. The file is created or
// truncated; a failed download keeps what was written. Only connecting is limited
// (10 s), not the whole transfer. An HTTP error status counts as success: the
// error page becomes the file's content.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/IDownloadProgressSink.h"

struct DownloadResult {
    bool success = false;
    std::string errorText;  // empty on success
    int32_t code = 0;       // the libcurl code; 0 on success
};

// `headers` are complete header lines; `sink` may be null. A file that cannot be
// opened gives (false, "cannot open the file for writing", CURLE_WRITE_ERROR)
// and no transfer.
DownloadResult DownloadToFile(const std::string& url, const std::vector<std::string>& headers,
                              const std::filesystem::path& path, IDownloadProgressSink* sink);
