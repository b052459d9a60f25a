#pragma once
// A bounded log file: lines are appended until the next one would take the file
// past its bound; then the file becomes "<file>.1" (replacing the older one) and
// a new file starts. At most twice the bound is kept. Several processes may write
// to one file: each line is one append, and a writer that finds its file moved
// aside by another follows to the new one. A line longer than an eighth of the
// bound is cut there, with the number of bytes left out.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace platform {

class CDebugLog {
public:
    CDebugLog(std::filesystem::path file, uint64_t maxBytes);
    ~CDebugLog();
    CDebugLog(const CDebugLog&) = delete;
    CDebugLog& operator=(const CDebugLog&) = delete;

    // Appends `line` and a line break. False when the file cannot be written
    // (the line is then lost; the program goes on without its log).
    bool Write(std::string_view line);

    const std::filesystem::path& File() const { return m_file; }
    std::filesystem::path Rotated() const;

private:
    bool Open();
    void Close();
    // True when the open file is still the one at m_file.
    bool StillInPlace() const;

    std::mutex m_lock;
    std::filesystem::path m_file;
    uint64_t m_maxBytes;
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

}  // namespace platform
