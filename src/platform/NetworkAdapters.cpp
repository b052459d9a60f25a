/*
 * Lists network adapters by reading a few one-line files in each entry of a sysfs-like folder. An
 * attribute that is missing or malformed falls back to a default, so the adapter stays in the
 * list. The root folder is shared state under g_rootLock, and AdapterRoot hands out a copy so that
 * the lock is not held during the scan.
 */
#include "platform/NetworkAdapters.h"

#include <algorithm>
#include <fstream>
#include <mutex>

namespace platform {

namespace {

constexpr int kArphrdEther = 1;
constexpr int kArphrdLoopback = 772;

std::mutex g_rootLock;
std::filesystem::path g_root;

std::filesystem::path AdapterRoot() {
    std::lock_guard<std::mutex> guard(g_rootLock);
    return g_root.empty() ? std::filesystem::path("/sys/class/net") : g_root;
}

std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // A file that cannot be opened leaves the line empty, which the callers treat as malformed.
    std::getline(in, line);
    return line;
}

int ReadNumber(const std::filesystem::path& file, int fallback) {
    std::string text = ReadFirstLine(file);
    // Digits only, so "-1" gives the fallback, and at most nine of them, so that stoi cannot
    // overflow an int.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return fallback;
    return std::stoi(text);
}

// "aa:bb:cc:dd:ee:ff" -> six bytes; empty when malformed.
std::vector<uint8_t> ParseAddress(const std::string& text) {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    while (pos + 2 <= text.size()) {
        unsigned value = 0;
        for (int i = 0; i < 2; ++i) {
            char c = text[pos + i];
            int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (digit < 0) return {};
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<uint8_t>(value));
        pos += 2;
        // The text may end only right after a pair: "aa:bb" gives two bytes, while "aa:" leaves
        // the loop and gives none.
        if (pos == text.size()) return bytes;
        if (text[pos] != ':') return {};
        ++pos;
    }
    return {};
}

unsigned AdapterType(const std::filesystem::path& link, int arphrd) {
    std::error_code ec;
    if (arphrd == kArphrdLoopback) return MIB_IF_TYPE_LOOPBACK;
    if (arphrd != kArphrdEther) return MIB_IF_TYPE_OTHER;
    // Wireless links also report the Ethernet type, so the entries in the link's folder tell them
    // apart.
    if (std::filesystem::exists(link / "wireless", ec) || std::filesystem::exists(link / "phy80211", ec))
        return IF_TYPE_IEEE80211;
    return MIB_IF_TYPE_ETHERNET;
}

}  // namespace

void SetNetworkAdapterRoot(const std::filesystem::path& root) {
    std::lock_guard<std::mutex> guard(g_rootLock);
    g_root = root;
}

bool GetAdaptersInfo(std::vector<AdapterInfo>& adapters) {
    adapters.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(AdapterRoot(), ec);
    if (ec) return false;
    for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return false;
        const std::filesystem::path link = it->path();
        AdapterInfo info;
        info.name = link.filename().string();
        info.index = ReadNumber(link / "ifindex", 0);
        // The fallback -1 matches neither known type, so an unreadable type becomes
        // MIB_IF_TYPE_OTHER.
        info.type = AdapterType(link, ReadNumber(link / "type", -1));
        info.address = ParseAddress(ReadFirstLine(link / "address"));
        adapters.push_back(std::move(info));
    }
    std::stable_sort(adapters.begin(), adapters.end(), [](const AdapterInfo& a, const AdapterInfo& b) {
        // Directory order is unspecified. The name settles equal indexes, such as the 0 given to
        // adapters without a readable ifindex.
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    return true;
}

}  // namespace platform
