#include "platform/RegFileCache.h"

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

struct Entry {
    Stamp stamp;
    std::shared_ptr<const RegFileContent> content;
};

std::mutex g_lock;
std::map<std::filesystem::path, Entry> g_entries;

Stamp StampOf(const std::filesystem::path& file) {
    Stamp stamp;
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

std::shared_ptr<const RegFileContent> RegFileCache::Load(const std::filesystem::path& file) {
    Stamp stamp = StampOf(file);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_entries.find(file);
        if (it != g_entries.end() && it->second.stamp == stamp) return it->second.content;
    }
    auto content = std::make_shared<RegFileContent>();
    if (stamp.exists) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) {
            content->damaged = true;
        } else {
            *content = RegFileFormat::Parse(text.str());
        }
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_entries[file] = Entry{stamp, content};
    return content;
}

void RegFileCache::Remember(const std::filesystem::path& file, std::shared_ptr<const RegFileContent> content) {
    Stamp stamp = StampOf(file);
    std::lock_guard<std::mutex> guard(g_lock);
    g_entries[file] = Entry{stamp, std::move(content)};
}

}  // namespace platform
