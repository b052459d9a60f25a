#include "platform/UrlHost.h"

#include <curl/curl.h>

#include <cctype>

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
        // Host names are case-blind: one host whatever the letters.
        for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (curl_url_get(parsed, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            host += std::string(":") + part;
            curl_free(part);
        }
    }
    curl_url_cleanup(parsed);
    return host;
}

}  // namespace platform
