/*
 * Performs one blocking HTTPS request with a fresh curl handle and collects the outcome in an
 * HttpsResult. Post and Get only fill in an HttpsRequest and pass it to Fetch, which sets the
 * options, runs the transfer and then reads the status and final address. A failed transfer is
 * reported through rc, not thrown.
 */
#include "service/HttpsCall.h"

#include "platform/CurlHandle.h"

namespace servicetest {

namespace {
// libcurl may deliver a body in several pieces, so each is appended. Returning less than the full
// byte count would abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}
}  // namespace

HttpsResult Fetch(const HttpsRequest& request) {
    HttpsResult result;
    platform::CurlHandle curl;
    if (!curl) return result;
    platform::CurlHeaderList headers(request.headers);
    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    if (request.post) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so the body must live until the transfer
        // ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        // Without this, libcurl would turn a POST into a GET after a 301, 302 or 303.
        curl_easy_setopt(curl.get(), CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    }
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl.ApplyTrustSettings();
    // Set after the general trust settings so that the request's own CA file takes precedence.
    if (!request.caFile.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, request.timeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    if (headers.get()) curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    result.rc = curl_easy_perform(curl.get());
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    char* effective = nullptr;
    // The string belongs to the curl handle, so it is copied before the handle is destroyed.
    if (curl_easy_getinfo(curl.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        result.effectiveUrl = effective;
    return result;
}

HttpsResult Post(const std::string& url, const std::string& body) {
    HttpsRequest request;
    request.url = url;
    request.post = true;
    request.body = body;
    return Fetch(request);
}

HttpsResult Get(const std::string& url) {
    HttpsRequest request;
    request.url = url;
    return Fetch(request);
}

}  // namespace servicetest
