#include "platform/CurlHandle.h"

#include <mutex>

#include "platform/Settings.h"

namespace platform {

namespace {
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

CurlHandle::CurlHandle() {
    GlobalInit();
    m_curl = curl_easy_init();
}

CurlHandle::~CurlHandle() {
    if (m_curl) curl_easy_cleanup(m_curl);
}

void CurlHandle::ApplyTrustSettings() {
    if (!m_curl) return;
    const std::string& caFile = Settings::Get().ca_file;
    if (!caFile.empty()) curl_easy_setopt(m_curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
}

bool IsHttpsUrl(const std::string& url) {
    static constexpr char kScheme[] = "https://";
    if (url.size() < sizeof(kScheme) - 1) return false;
    for (size_t i = 0; i + 1 < sizeof(kScheme); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return false;
    }
    return true;
}

CurlHeaderList::CurlHeaderList(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        curl_slist* next = curl_slist_append(m_list, line.c_str());
        if (!next) break;
        m_list = next;
    }
}

CurlHeaderList::~CurlHeaderList() { curl_slist_free_all(m_list); }

}  // namespace platform
