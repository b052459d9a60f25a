#include "platform/AnswerLatency.h"

#include <map>
#include <mutex>

#include "platform/UrlHost.h"

namespace platform {

namespace {

// A host that takes longer than this is not spaced for: its requests go at once.
constexpr std::chrono::microseconds kLongest = std::chrono::seconds(2);

std::mutex g_lock;
std::map<std::string, std::chrono::microseconds>& Latencies() {
    static auto* latencies = new std::map<std::string, std::chrono::microseconds>();
    return *latencies;
}

}  // namespace

void NoteAnswerLatency(CURL* handle) {
    long status = 0;
    curl_off_t requested = 0, answered = 0;
    char* url = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status == 0 ||
        curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &requested) != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_STARTTRANSFER_TIME_T, &answered) != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url || answered <= requested)
        return;
    const std::chrono::microseconds took(answered - requested);
    if (took > kLongest) return;
    const std::string host = UrlHost(url);
    if (host.empty()) return;
    std::lock_guard<std::mutex> guard(g_lock);
    auto [it, fresh] = Latencies().emplace(host, took);
    if (!fresh && took < it->second) it->second = took;
}

std::chrono::microseconds AnswerLatency(const std::string& host) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = Latencies().find(host);
    return it == Latencies().end() ? std::chrono::microseconds(0) : it->second;
}

}  // namespace platform
