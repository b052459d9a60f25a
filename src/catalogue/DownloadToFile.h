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
    int32_t retryAfterSeconds = 0;  // the server's Retry-After, 0 when none
};

struct DownloadOptions {
    // Continue the partial file an earlier attempt left: the rest is asked for
    // with a range; a 206 answer is appended, any other 2xx starts over.
    // Progress then counts from the bytes already there.
    bool resume = false;
    // Leave the partial file on failure, for a later attempt to resume.
    bool keepPartial = false;
};

// `headers` are complete header lines; `sink` may be null. A file that cannot be
// opened gives (false, "cannot open the file for writing", CURLE_WRITE_ERROR)
// and no transfer. A final status outside 2xx gives CURLE_HTTP_RETURNED_ERROR; an
// address that is not HTTPS gives CURLE_UNSUPPORTED_PROTOCOL without a transfer.
DownloadResult DownloadToFile(const std::string& url, const std::vector<std::string>& headers,
                              const std::filesystem::path& path, IDownloadProgressSink* sink,
                              const DownloadOptions& options = {});
// Deletes the partial file a kept failure left beside `path`.
void DiscardPartialDownload(const std::filesystem::path& path);
// A failure that a later attempt may get past: the line was cut or reset, it
// timed out, or the server answered 5xx, 408 or 429.
bool IsTransientFailure(const DownloadResult& result);

// A short cause for the player: "HTTP status 404", "timeout", "untrusted
// certificate", "no space left", "not an HTTPS address: <url>", or libcurl's text.
std::string DownloadFailureCause(const DownloadResult& result, const std::string& url);
