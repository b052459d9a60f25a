#pragma once
// Downloads one address into a file with byte progress. Only HTTPS is spoken,
// also on redirects. The body is written beside the file (its name + ".part")
// and takes the file's name only when the whole transfer succeeded with a 2xx
// status; on any failure the partial file is deleted and the file is untouched.
// A web page (text/html) where a file was asked for is a failure, not the file:
// a network login page answers so.
// Limits: 10 s to connect; a transfer that receives nothing for 30 s fails, and
// so does one slower than 1 KiB/s for 60 s; the body's bytes are bounded (by
// default the package limit, max_package_mb).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/IDownloadProgressSink.h"
#include "catalogue/TransferLimits.h"
#include "outcome/Outcome.h"

struct DownloadResult {
    bool success = false;
    std::string errorText;   // empty on success
    int32_t code = 0;        // the libcurl code; 0 on success
    int32_t httpStatus = 0;  // the final HTTP status, 0 when none arrived
    int32_t writeErrno = 0;  // errno of a failed write of the file
    int32_t retryAfterSeconds = 0;  // the server's Retry-After, 0 when none
    // The named limit that ended the transfer ("the package is larger than
    // 2048 MB (max_package_mb)", "the transfer was too slow (...)"); empty when none did.
    std::string limitCause;
    // How it ended, for the words of the cause (OutcomeWords.h); kNone on success.
    Outcome outcome;
};

struct DownloadOptions {
    // Continue the partial file an earlier attempt left: the rest is asked for
    // with a range, and with If-Range naming the version the partial file holds
    // (its ETag, else its Last-Modified, kept beside it) when the server gave
    // one; a 206 answer is appended, any other 2xx (a changed file) starts over.
    // Progress then counts from the bytes already there.
    bool resume = false;
    // Leave the partial file on failure, for a later attempt to resume.
    bool keepPartial = false;
    // The bound on the file's bytes (a resumed file counts from its start); by
    // default the package limit the settings give when the options are made.
    // A Content-Length over it fails before a byte of the body is written; a
    // body that grows past it fails at the limit, with CURLE_FILESIZE_EXCEEDED.
    BodyLimit limit = PackageLimit();
    // The time limits, shorter only in tests: nothing received for stallSeconds
    // fails as "timeout"; under 1 KiB/s for slowWindowSeconds fails as too slow.
    // Both give CURLE_OPERATION_TIMEDOUT, a transient failure.
    long stallSeconds = kStallSeconds;
    long slowWindowSeconds = kSlowWindowSeconds;
};

// `headers` are complete header lines; `sink` may be null. A file that cannot be
// opened gives (false, "cannot open the file for writing", CURLE_WRITE_ERROR)
// and no transfer. A final status outside 2xx gives CURLE_HTTP_RETURNED_ERROR; an
// address that is not HTTPS gives CURLE_UNSUPPORTED_PROTOCOL without a transfer.
DownloadResult DownloadToFile(const std::string& url, const std::vector<std::string>& headers,
                              const std::filesystem::path& path, IDownloadProgressSink* sink,
                              const DownloadOptions& options = {});
// The partial file beside `path` that a download writes until it succeeds.
std::filesystem::path PartialDownloadPath(const std::filesystem::path& path);
// Deletes the partial file a kept failure left beside `path`.
void DiscardPartialDownload(const std::filesystem::path& path);
// A failure that a later attempt may get past: the line was cut or reset, it
// timed out, or the server answered 5xx, 408 or 429.
bool IsTransientFailure(const DownloadResult& result);

// The cause in the command line's words (CliWords of the result's outcome):
// the limit that ended the transfer, "the service answered HTTP status 404",
// "no space left", "connection refused by https://host", a proxy, a TLS or a
// redirect cause...; addresses without their user and password.
std::string DownloadFailureCause(const DownloadResult& result, const std::string& url = {});
