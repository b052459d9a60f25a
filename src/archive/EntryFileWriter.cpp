#include "archive/EntryFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/TextCodec.h"

namespace {

std::string Native(std::u16string_view path) { return platform::WideToUtf8(path); }

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Creates the folders the name walks through below `prefix` (failures are left
// to the file's creation) and returns the path of its last part.
std::u16string WalkName(std::u16string prefix, std::u16string_view name, std::u16string& last) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsSeparator(name[i])) continue;
        prefix.append(name.substr(start, i - start)).push_back(u'/');
        ::mkdir(Native(prefix).c_str(), 0755);
        start = i + 1;
    }
    last = name.substr(start);
    return prefix + last;
}

// A read-only file of the same name must not stop the replacement.
void MakeWritable(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

ExtractFailure WriteFailure() {
    return errno == ENOSPC || errno == EDQUOT ? ExtractFailure::kNoSpace
                                              : ExtractFailure::kWriteFailed;
}

}  // namespace

EntryFileWriter::EntryFileWriter(const std::u16string& destDir) : m_prefix(destDir) {
    ::mkdir(Native(destDir).c_str(), 0755);
    if (m_prefix.empty() || m_prefix.back() != u'/') m_prefix.push_back(u'/');
}

EntryFileWriter::~EntryFileWriter() {
    if (m_fd >= 0) ::close(m_fd);
}

ExtractFailure EntryFileWriter::Begin(const ArchiveEntry& entry) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    std::u16string last;
    const std::u16string path = WalkName(m_prefix, entry.name, last);
    if (last.empty()) return ExtractFailure::kNone;  // a name ending in a separator is a folder
    const std::string native = Native(path);
    if (entry.kind == ArchiveEntry::Kind::kFolder) {
        ::mkdir(native.c_str(), 0755);
        return ExtractFailure::kNone;
    }
    MakeWritable(native);
    m_fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    return m_fd < 0 ? WriteFailure() : ExtractFailure::kNone;
}

ExtractFailure EntryFileWriter::Write(const char* bytes, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(m_fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return WriteFailure();
        if (written == 0) return ExtractFailure::kNoSpace;
        done += static_cast<size_t>(written);
    }
    return ExtractFailure::kNone;
}

ExtractFailure EntryFileWriter::Finish(const std::optional<std::time_t>& modified) {
    if (modified) {
        const timespec times[2] = {{*modified, 0}, {*modified, 0}};
        ::futimens(m_fd, times);
    }
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 ? ExtractFailure::kNone : WriteFailure();
}
