#include "platform/CurlHandle.h"

#include <mutex>

#include "platform/Settings.h"

namespace platform {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One connection cache, TLS session cache and name cache for every handle of
// the process: a page of pictures, the catalogue and the packages of one host
// then cost one TLS handshake, not one each. Handles on the UI thread, the
// download worker and the report sender share it under these locks.
class ConnectionShare {
public:
    ConnectionShare() : m_share(curl_share_init()) {
        if (!m_share) return;
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, Lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, Unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    // Kept for the whole run: handles may still be cleaned up during exit.
    static CURLSH* Get() {
        static ConnectionShare* share = new ConnectionShare;
        return share->m_share;
    }

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<ConnectionShare*>(self)->MutexOf(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self) { static_cast<ConnectionShare*>(self)->MutexOf(data).unlock(); }
    std::mutex& MutexOf(curl_lock_data data) {
        return m_locks[static_cast<size_t>(data) < kLocks ? static_cast<size_t>(data) : 0];
    }

    static constexpr size_t kLocks = CURL_LOCK_DATA_LAST;
    CURLSH* m_share;
    std::mutex m_locks[kLocks];
};

}  // namespace

CurlHandle::CurlHandle() {
    GlobalInit();
    m_curl = curl_easy_init();
    if (m_curl) {
        if (CURLSH* share = ConnectionShare::Get()) curl_easy_setopt(m_curl, CURLOPT_SHARE, share);
    }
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
