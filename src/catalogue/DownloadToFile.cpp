#include "catalogue/DownloadToFile.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/CurlHandle.h"

namespace {

constexpr char kUserAgent[] =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_9_0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/32.0.1664.3 Safari/537.36";
constexpr long kStallSeconds = 30;

using FilePtr = std::unique_ptr<FILE, decltype(&std::fclose)>;

struct Target {
    CURL* curl = nullptr;
    FILE* file = nullptr;
    int writeErrno = 0;
};

bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

size_t WriteToFile(char* data, size_t size, size_t count, void* userdata) {
    auto* target = static_cast<Target*>(userdata);
    // An error page must not become the file: stop at its first byte.
    long status = 0;
    curl_easy_getinfo(target->curl, CURLINFO_RESPONSE_CODE, &status);
    if (!IsSuccessStatus(status)) return 0;
    size_t written = std::fwrite(data, 1, size * count, target->file);
    if (written != size * count) target->writeErrno = errno;
    return written;
}

int Progress(void* sink, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    return static_cast<IDownloadProgressSink*>(sink)->on_download_progress(total, now);
}

DownloadResult Failure(CURLcode code, std::string text) {
    return DownloadResult{false, std::move(text), static_cast<int32_t>(code)};
}

void SetOptions(CURL* curl, const std::string& url, Target& target, IDownloadProgressSink* sink) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    if (sink) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, sink);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // A server that stops sending must not hold the queue for ever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
}

DownloadResult Perform(platform::CurlHandle& handle, Target& target) {
    CURLcode rc = curl_easy_perform(handle.get());
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    // A write that fails after the transfer (full disk) must not pass as success.
    int closeErrno = std::fclose(target.file) == 0 ? 0 : errno;
    target.file = nullptr;
    DownloadResult result;
    result.httpStatus = static_cast<int32_t>(status);
    result.writeErrno = target.writeErrno ? target.writeErrno : closeErrno;
    if (status != 0 && !IsSuccessStatus(status)) rc = CURLE_HTTP_RETURNED_ERROR;
    else if (rc == CURLE_OK && closeErrno) rc = CURLE_WRITE_ERROR;
    result.success = rc == CURLE_OK;
    result.code = static_cast<int32_t>(rc);
    if (!result.success) result.errorText = curl_easy_strerror(rc);
    return result;
}

}  // namespace

DownloadResult DownloadToFile(const std::string& url, const std::vector<std::string>& headers,
                              const std::filesystem::path& path, IDownloadProgressSink* sink) {
    if (!platform::IsHttpsUrl(url))
        return Failure(CURLE_UNSUPPORTED_PROTOCOL, curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL));
    platform::CurlHandle handle;
    if (!handle) return Failure(CURLE_FAILED_INIT, "");
    std::filesystem::path partial = path;
    partial += ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return Failure(CURLE_WRITE_ERROR, "cannot open the file for writing");

    Target target{handle.get(), file, 0};
    SetOptions(handle.get(), url, target, sink);
    handle.ApplyTrustSettings();
    platform::CurlHeaderList headerList(headers);
    if (headerList.get()) curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headerList.get());

    DownloadResult result = Perform(handle, target);
    std::error_code ec;
    if (result.success) std::filesystem::rename(partial, path, ec);
    if (ec) {
        result = Failure(CURLE_WRITE_ERROR, curl_easy_strerror(CURLE_WRITE_ERROR));
        result.writeErrno = ec.value();
    }
    if (!result.success) std::filesystem::remove(partial, ec);
    return result;
}

std::string DownloadFailureCause(const DownloadResult& result, const std::string& url) {
    switch (result.code) {
        case CURLE_HTTP_RETURNED_ERROR:
            return "HTTP status " + std::to_string(result.httpStatus);
        case CURLE_OPERATION_TIMEDOUT:
            return "timeout";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            return "untrusted certificate";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "not an HTTPS address: " + url;
        case CURLE_WRITE_ERROR:
            if (result.writeErrno == ENOSPC || result.writeErrno == EDQUOT) return "no space left";
            break;
        default:
            break;
    }
    return result.errorText.empty() ? "download failed" : result.errorText;
}
