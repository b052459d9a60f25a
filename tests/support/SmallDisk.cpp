/*
 * Mounts a size-limited tmpfs over a temporary folder, or keeps the reason why it could not.
 */
#include "support/SmallDisk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

SmallDisk::SmallDisk(size_t bytes) {
    if (::geteuid() != 0) {
        m_why = "a full disk needs a small tmpfs, which only root may mount";
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
        m_why = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH works even while files are still open, and it runs before m_dir removes the
    // folder underneath.
    if (m_mounted) ::umount2(m_dir.path().c_str(), MNT_DETACH);
}

}  // namespace testsupport
