#pragma once
// One libcurl easy handle, released on every path. The library's process-wide
// initialisation happens, once and thread-safely, with the first handle. Every
// handle shares the process's TLS sessions and names; a released handle rests
// with its open connections and is given, options reset, to the next one made
// (on any thread), so requests to the same host reuse them.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace platform {

class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    // Null when the library could not create a handle.
    CURL* get() const { return m_curl; }
    explicit operator bool() const { return m_curl != nullptr; }

    // Trusts the CA file of the settings when one is set (the system store
    // otherwise), and speaks HTTPS only, on redirects too.
    void ApplyTrustSettings();

private:
    CURL* m_curl;
};

// True when the address's scheme is https (in any letter case).
bool IsHttpsUrl(const std::string& url);

// A curl_slist of header lines, freed on every path.
class CurlHeaderList {
public:
    explicit CurlHeaderList(const std::vector<std::string>& lines);
    ~CurlHeaderList();
    CurlHeaderList(const CurlHeaderList&) = delete;
    CurlHeaderList& operator=(const CurlHeaderList&) = delete;
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

}  // namespace platform
