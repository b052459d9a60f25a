#include "env/IsProcessRunning.h"

#include <dirent.h>

#include <cctype>
#include <cstdint>
#include <memory>

#include "platform/ReadLocalFile.h"
#include "platform/TextCodec.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool IsPid(const char* text) {
    if (!*text) return false;
    for (; *text; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    return true;
}

// A process may end while its files are read: the read then fails (ESRCH),
// which is no match. (A stream's buffer throws on such a failure, and an
// exception nothing catches would end the program.)
std::string ReadProcFile(const std::string& pid, const char* file) {
    constexpr uint64_t kMaxBytes = 4 << 20;  // a command line is at most a few MiB
    std::string bytes;
    platform::ReadLocalFile("/proc/" + pid + "/" + file, kMaxBytes, bytes);
    return bytes;
}

// argv[0] ends at its NUL; its name is what follows the last "/" or "\".
std::string CommandName(const std::string& cmdline) {
    // For "C:\DNF\DNF.exe", a NUL and further arguments, this keeps the path, and the cut after
    // the last separator gives "DNF.exe".
    std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    size_t slash = argv0.find_last_of("/\\");
    return slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
}

std::string CommName(std::string comm) {
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm;
}

}  // namespace

bool IsProcessRunning(const std::u16string& name) {
    // Kernel threads have an empty cmdline, so an empty name would match one of them.
    if (name.empty()) return false;
    const std::string wanted = platform::WideToUtf8(name);
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) return false;
    while (dirent* entry = ::readdir(proc.get())) {
        if (!IsPid(entry->d_name)) continue;
        const std::string pid = entry->d_name;
        if (CommandName(ReadProcFile(pid, "cmdline")) == wanted) return true;
        if (CommName(ReadProcFile(pid, "comm")) == wanted) return true;
    }
    return false;
}
