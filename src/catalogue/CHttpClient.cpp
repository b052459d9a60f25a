#include "catalogue/CHttpClient.h"

#include "platform/CurlHandle.h"
#include "platform/DebugOutput.h"

namespace {
size_t AppendToString(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}
}  // namespace

int CHttpClient::Post(const std::string& url, const std::string& params, std::string& body) {
    return Perform(url, &params, body);
}

int CHttpClient::Get(const std::string& url, std::string& body) { return Perform(url, nullptr, body); }

int CHttpClient::Perform(const std::string& url, const std::string* params, std::string& body) {
    responseCode = 0;
    if (!platform::IsHttpsUrl(url)) {
        platform::OutputDebugStringA("refused, not an HTTPS address: " + url);
        return CURLE_UNSUPPORTED_PROTOCOL;
    }
    platform::CurlHandle handle;
    if (!handle) return CURLE_FAILED_INIT;
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (params) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size is given so that a form of any length goes out whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(params->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, params->c_str());
    }
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    handle.ApplyTrustSettings();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    if (params) curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    responseCode = static_cast<int32_t>(status);
    return rc;
}
