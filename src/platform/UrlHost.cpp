#include "platform/UrlHost.h"

#include <curl/curl.h>

namespace platform {

std::string UrlHost(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string host;
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
        if (curl_url_get(parsed, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            host += std::string(":") + part;
            curl_free(part);
        }
    }
    curl_url_cleanup(parsed);
    return host;
}

}  // namespace platform
