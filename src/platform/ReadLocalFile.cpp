/*
 * Opens a file, checks its type and size through the open descriptor, then reads it whole into
 * memory. Checking after the open ties the answers to the very file that is read, even if the path
 * is replaced meanwhile. On a result other than kOk the output string is empty.
 */
#include "platform/ReadLocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

struct FileDescriptor {
    // Owned; a negative value means that the open failed and there is nothing to close.
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

LocalFileRead ReadLocalFile(const std::filesystem::path& file, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    FileDescriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (in.fd < 0) return errno == ENOENT || errno == ENOTDIR ? LocalFileRead::kMissing : LocalFileRead::kFailed;
    struct stat info {};
    if (::fstat(in.fd, &info) != 0) return LocalFileRead::kFailed;
    if (!S_ISREG(info.st_mode)) return LocalFileRead::kNotRegular;
    if (static_cast<uint64_t>(info.st_size) > maxBytes) return LocalFileRead::kTooLarge;
    // Only a hint: the loop reads until end of file, so a file that reports size 0 but has content
    // is still read.
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    while (true) {
        ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes.clear();
            return LocalFileRead::kFailed;
        }
        if (got == 0) return LocalFileRead::kOk;
        // The file may grow while it is read; the bound holds all the same.
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            bytes.clear();
            return LocalFileRead::kTooLarge;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

const char* LocalFileReadCause(LocalFileRead result) {
    switch (result) {
        case LocalFileRead::kOk: return "read";
        case LocalFileRead::kMissing: return "missing";
        case LocalFileRead::kNotRegular: return "not a regular file";
        case LocalFileRead::kTooLarge: return "too large";
        case LocalFileRead::kFailed: return "cannot be read";
    }
    // Reached only by a value outside the enumeration.
    return "cannot be read";
}

}  // namespace platform
