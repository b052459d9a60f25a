#include "platform/RegFileCache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/ReadLocalFile.h"

namespace platform {

namespace {

// A Wine prefix's user.reg is a few MB; one this large is broken or hostile, and
// parsing it would take minutes and gigabytes.
constexpr uint64_t kMaxRegFileBytes = uint64_t{256} << 20;

struct Stamp {
    bool exists = false;
    mode_t type = 0;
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
    if (::stat(file.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.type = st.st_mode & S_IFMT;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

std::string SkipCause(LocalFileRead result) {
    std::string cause = LocalFileReadCause(result);
    if (result == LocalFileRead::kTooLarge) cause += " (over " + std::to_string(kMaxRegFileBytes >> 20) + " MB)";
    return cause;
}

// A folder, FIFO or device in the file's place holds no keys, like a missing
// file; a file too large or unreadable is damaged, so that the store keeps a
// copy before it is rewritten.
std::shared_ptr<RegFileContent> Read(const std::filesystem::path& file) {
    auto content = std::make_shared<RegFileContent>();
    std::string text;
    LocalFileRead result = ReadLocalFile(file, kMaxRegFileBytes, text);
    if (result == LocalFileRead::kOk) {
        *content = RegFileFormat::Parse(text);
    } else if (result != LocalFileRead::kMissing) {
        content->damaged = result != LocalFileRead::kNotRegular;
        OutputDebugStringA("registry file skipped: " + file.string() + ": " + SkipCause(result));
    }
    return content;
}

}  // namespace

std::shared_ptr<const RegFileContent> RegFileCache::Load(const std::filesystem::path& file) {
    Stamp stamp = StampOf(file);
    {
        std::lock_guard<std::mutex> guard(g_lock);
        auto it = g_entries.find(file);
        if (it != g_entries.end() && it->second.stamp == stamp) return it->second.content;
    }
    std::shared_ptr<const RegFileContent> content =
        stamp.exists ? Read(file) : std::make_shared<const RegFileContent>();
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
