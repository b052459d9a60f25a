#include "catalogue/DownloadToFile.h"

#include <cstdio>
#include <memory>

#include "platform/CurlHandle.h"

namespace {

constexpr char kUserAgent[] =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_9_0) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/32.0.1664.3 Safari/537.36";

using FilePtr = std::unique_ptr<FILE, decltype(&std::fclose)>;

size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, 1, size * count, static_cast<FILE*>(file));
}

int Progress(void* sink, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    return static_cast<IDownloadProgressSink*>(sink)->on_download_progress(total, now);
}

DownloadResult Failure(CURLcode code, std::string text) {
    return DownloadResult{false, std::move(text), static_cast<int32_t>(code)};
}

}  // namespace

DownloadResult DownloadToFile(const std::string& url, const std::vector<std::string>& headers,
                              const std::filesystem::path& path, IDownloadProgressSink* sink) {
    platform::CurlHandle handle;
    if (!handle) return Failure(CURLE_FAILED_INIT, "");
    FilePtr file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return Failure(CURLE_WRITE_ERROR, "cannot open the file for writing");

    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file.get());
    if (sink) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, sink);
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    handle.ApplyTrustSettings();
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "deflate");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    platform::CurlHeaderList headerList(headers);
    if (headerList.get()) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

    CURLcode rc = curl_easy_perform(curl);
    // A write that fails after the transfer (full disk) must not pass as success.
    bool closed = std::fclose(file.release()) == 0;
    if (rc != CURLE_OK) return Failure(rc, curl_easy_strerror(rc));
    if (!closed) return Failure(CURLE_WRITE_ERROR, curl_easy_strerror(CURLE_WRITE_ERROR));
    return DownloadResult{true, "", 0};
}
