#include "download/PackageFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

PackageFolderLock::PackageFolderLock(const std::filesystem::path& lockFile) {
    // An open file description of our own: flock then also excludes other
    // threads of this process, which open the file again.
    m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) return;
    int rc;
    do rc = ::flock(m_fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    m_held = rc == 0;
}

PackageFolderLock::~PackageFolderLock() {
    // Closing releases the lock; the file stays for the next taker.
    if (m_fd >= 0) ::close(m_fd);
}
