/*
 * Appends lines to a log file and moves it aside when the next line would not fit. Write does its
 * file work under the mutex: it drops a file that was replaced, opens one if none is open, checks
 * the size, rotates if needed and appends. After a failed Open no descriptor is held, so the next
 * Write tries again.
 */
#include "platform/CDebugLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

CDebugLog::CDebugLog(std::filesystem::path file, uint64_t maxBytes) : m_file(std::move(file)), m_maxBytes(maxBytes) {}

CDebugLog::~CDebugLog() { Close(); }

std::filesystem::path CDebugLog::Rotated() const {
    std::filesystem::path rotated = m_file;
    rotated += ".1";
    return rotated;
}

bool CDebugLog::Open() {
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    // O_APPEND puts each write at the current end of the file, even when another process has just
    // written. O_NOFOLLOW refuses a symbolic link as the file itself.
    m_fd = ::open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) return false;
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    // Both are kept because inode numbers are unique only within one device.
    m_device = info.st_dev;
    m_inode = info.st_ino;
    return true;
}

void CDebugLog::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool CDebugLog::StillInPlace() const {
    struct stat info {};
    return ::stat(m_file.c_str(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode;
}

bool CDebugLog::Write(std::string_view line) {
    // A whole catalogue answer would push everything else out of the file.
    const size_t longest = static_cast<size_t>(m_maxBytes / 8);
    // With a bound of 8000, a line of 1500 bytes keeps its first 1000 and gets " [500 more
    // bytes]".
    std::string text(line.substr(0, longest));
    if (line.size() > longest) text += " [" + std::to_string(line.size() - longest) + " more bytes]";
    text += '\n';
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd >= 0 && !StillInPlace()) Close();
    if (m_fd < 0 && !Open()) return false;
    struct stat info {};
    // An empty file is not rotated, as that would only replace the older log with nothing.
    if (::fstat(m_fd, &info) == 0 && info.st_size > 0 &&
        static_cast<uint64_t>(info.st_size) + text.size() > m_maxBytes) {
        Close();
        std::error_code ec;
        std::filesystem::rename(m_file, Rotated(), ec);
        if (!Open()) return false;
    }
    // A single call keeps the line in one piece among other writers; a partial write counts as
    // failure and is not continued.
    return ::write(m_fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace platform
