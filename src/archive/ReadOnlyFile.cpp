/*
 * Opens regular files only and reads them by position, so reads share no file offset. The size is
 * taken once, at opening.
 */
#include "archive/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // Directories, pipes and devices are closed again and count as not opened.
    if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd >= 0) m_size = static_cast<uint64_t>(info.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (m_fd >= 0) ::close(m_fd);
}

long ReadOnlyFile::ReadAt(uint64_t at, void* buffer, size_t size) const {
    // A read exactly at the end is no error and gives 0.
    if (m_fd < 0 || at > m_size) return -1;
    return ReadFullyAt(m_fd, at, buffer, size);
}

long ReadFullyAt(int fd, uint64_t at, void* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                                    static_cast<off_t>(at + done));
        // A read broken off by a signal is simply repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<long>(done);
}
