#include "archive/GrowingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "archive/ReadOnlyFile.h"

namespace {

// The writer's Grew() normally wakes a read first; this only bounds a missed wake-up.
constexpr auto kBackstop = std::chrono::milliseconds(20);

}  // namespace

GrowingFile::GrowingFile(std::string growingPath, std::string finalPath)
    : m_growingPath(std::move(growingPath)), m_finalPath(std::move(finalPath)) {}

GrowingFile::~GrowingFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool GrowingFile::OpenedSize(uint64_t& size) const {
    if (m_fd < 0) {
        const std::string& path = m_ended ? m_finalPath : m_growingPath;
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<uint64_t>(info.st_size);
    return true;
}

long GrowingFile::ReadAt(uint64_t at, void* buffer, size_t size) const {
    std::unique_lock<std::mutex> guard(m_lock);
    uint64_t onDisk = 0;
    for (;;) {
        if (m_cancelled) return -1;
        const bool open = OpenedSize(onDisk);
        if (open && ((size <= onDisk && at <= onDisk - size) || m_ended)) break;
        if (!open && m_ended) return -1;
        m_grew.wait_for(guard, kBackstop);
    }
    const int fd = m_fd;
    guard.unlock();
    if (at > onDisk) return -1;
    return ReadFullyAt(fd, at, buffer, size);
}

void GrowingFile::Grew(uint64_t expectedBytes) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (expectedBytes > 0) m_expected = expectedBytes;
    m_grew.notify_all();
}

uint64_t GrowingFile::BytesToCome() const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ended) return 0;
    uint64_t onDisk = 0;
    if (m_expected == 0) return UINT64_MAX;
    if (!OpenedSize(onDisk)) return m_expected;
    return m_expected > onDisk ? m_expected - onDisk : 0;
}

void GrowingFile::Ended() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = true;
    m_grew.notify_all();
}

void GrowingFile::Cancel() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_cancelled = true;
    m_grew.notify_all();
}
