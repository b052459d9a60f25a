#pragma once
// Downloads one address into a file with byte progress. Only HTTPS is spoken,
// also on redirects. The body is written beside the file (its name + ".part")
// and takes the file's name only when the whole transfer succeeded with a 2xx
// status; on any failure the partial file is deleted and the file is untouched.
// Connecting is limited to 10 s; a transfer that receives nothing for 30 s fails.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/IDownloadProgressSink.h"

struct DownloadResult {
    bool success = false;
    std::string errorText;   // empty on success
    int32_t code = 0;        // the libcurl code; 0 on success
    int32_t httpStatus = 0;  // the final HTTP status, 0 when none arrived
    int32_t writeErrno = 0;  // errno of a failed write of the file
};

// `headers` are complete header lines; `sink` may be null. A file that cannot be
// opened gives (false, "cannot open the file for writing", CURLE_WRITE_ERROR)
// and no transfer. A final status outside 2xx gives CURLE_HTTP_RETURNED_ERROR; an
// address that is not HTTPS gives CURLE_UNSUPPORTED_PROTOCOL without a transfer.
DownloadResult DownloadToFile(const std::string& url, const std::vector<std::string>& headers,
                              const std::filesystem::path& path, IDownloadProgressSink* sink);

// A short cause for the player: "HTTP status 404", "timeout", "untrusted
// certificate", "no space left", "not an HTTPS address: <url>", or libcurl's text.
std::string DownloadFailureCause(const DownloadResult& result, const std::string& url);
