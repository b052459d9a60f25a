/*
 * Sends one empty POST for the game list over HTTPS and reports the outcome as a ServiceFailure.
 * The address is tested before curl is set up, then the transfer result and the HTTP status are
 * classified together, and only when that names no failure is the collected body tested.
 */
#include "download/ProbeCatalogueService.h"

#include <curl/curl.h>

#include "download/CatalogueAnswer.h"
#include "platform/CurlHandle.h"

namespace {

constexpr char kPath[] = "/front/gameInfo/list";
// The game list is a few hundred bytes; a test needs no more than this of it.
constexpr size_t kMaxProbeBytes = size_t{1} << 20;

size_t Append(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t bytes = size * count;
    // Taking fewer bytes than offered makes curl end the transfer with a write error, so the body
    // never grows past 1 MiB.
    if (body->size() + bytes > kMaxProbeBytes) return 0;
    body->append(data, bytes);
    return bytes;
}

}  // namespace

ServiceFailure ProbeCatalogueService(const std::string& catalogueUrl, const std::string& caFile) {
    if (!platform::IsHttpsUrl(catalogueUrl)) return ClassifyTransfer(CURLE_UNSUPPORTED_PROTOCOL, 0);
    std::string url = catalogueUrl;
    while (url.size() > 8 && url.back() == '/') url.pop_back();
    url += kPath;

    platform::CurlHandle handle;
    if (!handle) return ClassifyTransfer(CURLE_FAILED_INIT, 0);
    CURL* curl = handle.get();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Without this curl would ask its read callback for the body, by default from standard input.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // By default curl turns a POST into a GET on a 301, 302 or 303; this keeps the method.
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    ServiceFailure failure = ClassifyTransfer(rc, static_cast<int>(status));
    if (failure.cause != ServiceFailureCause::kNone) return failure;
    if (!CatalogueAnswer(body)) failure.cause = ServiceFailureCause::kUnreadableAnswer;
    return failure;
}
