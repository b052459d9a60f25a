#include "platform/CurlHandle.h"

#include <mutex>

#include "platform/Settings.h"

namespace platform {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One TLS session cache and name cache for every handle of the process, under
// these locks. Connections are not shared this way: libcurl's shared
// connection cache lets a thread look into connections another thread is
// using. They stay with their easy handle instead (see IdleHandles).
class ConnectionShare {
public:
    ConnectionShare() : m_share(curl_share_init()) {
        if (!m_share) return;
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, Lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, Unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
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

// Easy handles at rest, each with the connections it made still open: the
// next request, on whatever thread, takes the one put back last and finds its
// connection ready (a page of pictures, the catalogue and the packages of one
// host then cost one TLS handshake, not one each), while no connection is
// ever in two threads' hands at once.
class IdleHandles {
public:
    static IdleHandles& Get() {
        static auto* idle = new IdleHandles;  // kept for the whole run, as the share
        return *idle;
    }

    CURL* Take() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_handles.empty()) {
                CURL* curl = m_handles.back();
                m_handles.pop_back();
                return curl;
            }
        }
        CURL* curl = curl_easy_init();
        if (curl) {
            if (CURLSH* share = ConnectionShare::Get()) curl_easy_setopt(curl, CURLOPT_SHARE, share);
        }
        return curl;
    }

    void PutBack(CURL* curl) {
        // Its options go (they point into the last user's objects); its
        // connections, TLS sessions and share stay.
        curl_easy_reset(curl);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_handles.size() < kMostIdle) {
                m_handles.push_back(curl);
                return;
            }
        }
        curl_easy_cleanup(curl);
    }

private:
    static constexpr size_t kMostIdle = 16;
    std::mutex m_lock;
    std::vector<CURL*> m_handles;
};

}  // namespace

CurlHandle::CurlHandle() {
    GlobalInit();
    m_curl = IdleHandles::Get().Take();
}

CurlHandle::~CurlHandle() {
    if (m_curl) IdleHandles::Get().PutBack(m_curl);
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
