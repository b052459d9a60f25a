#pragma once
// One HTTPS request from a test, over libcurl, trusting the CA of the settings.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace servicetest {

struct HttpsResult {
    CURLcode rc = CURLE_FAILED_INIT;
    long status = 0;
    std::string body;
    std::string effectiveUrl;
};

struct HttpsRequest {
    std::string url;
    bool post = false;
    std::string body;                  // sent as it is (no escaping)
    std::vector<std::string> headers;  // "Name:value" lines
    long timeoutMs = 20000;
    bool followRedirects = true;       // a redirected POST is repeated as a POST
    std::string caFile;                // empty: the ca_file setting
};

HttpsResult Fetch(const HttpsRequest& request);
HttpsResult Post(const std::string& url, const std::string& body);
HttpsResult Get(const std::string& url);

}  // namespace servicetest
