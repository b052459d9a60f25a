#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace platform {

namespace {

// write() may take only part of the bytes, so the rest is offered again until none is left. A
// signal only repeats the call.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// In the kernel where it can (a clone of the extents on file systems that
// share them); false with nothing copied when it cannot, so that the caller
// copies through a buffer instead.
bool CopyInKernel(int from, int to, bool& copied) {
    copied = false;
    while (true) {
        ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return copied;
        if (n == 0) return true;
        copied = true;
    }
}

bool CopyAll(int from, int to) {
    bool copied = false;
    if (CopyInKernel(from, to, copied)) return true;
    if (copied) return false;
    std::vector<char> buffer(1 << 20);
    while (true) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, std::string_view(buffer.data(), static_cast<size_t>(n)))) return false;
    }
}

// The rename is durable only once the folder entry itself is on disk.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    // A bare file name has an empty parent path, which cannot be opened as a folder; "." stands
    // for it.
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& file, const std::filesystem::path& temp, mode_t mode,
                           const std::function<bool(int fd)>& fill) {
    // O_EXCL fails when the temporary name exists already. That file was not made here, so this
    // return leaves it in place.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // Flushed before the rename; otherwise a crash could leave the new name on a file whose data
    // never reached the disk.
    bool ok = fill(fd) && ::fsync(fd) == 0;
    // close() comes first in the expression so that it runs even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new content is already in place, so a failed folder flush does not change the result.
    SyncFolder(FolderOf(file));
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    std::filesystem::create_directories(FolderOf(file), ec);
    std::filesystem::path temp = file;
    // The process id keeps processes apart, the counter keeps threads and repeated calls apart.
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    return ReplaceFileAtomically(file, temp, mode, [bytes](int fd) { return WriteAll(fd, bytes); });
}

bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        const std::filesystem::path& temp, mode_t mode) {
    // Opened before the temporary file is made, so a missing source leaves nothing to remove.
    int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    bool ok = ReplaceFileAtomically(target, temp, mode, [from](int fd) { return CopyAll(from, fd); });
    ::close(from);
    return ok;
}

}  // namespace platform
