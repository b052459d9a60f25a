#include "download/ExtractZip.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/TextCodec.h"

namespace {

constexpr uLong kUtf8NameFlag = 0x800;
constexpr size_t kNameBufferBytes = 260;
constexpr size_t kChunkBytes = 4096;

std::string Native(std::u16string_view path) { return platform::WideToUtf8(path); }

class UnzipArchive {
public:
    explicit UnzipArchive(const std::string& path) : m_file(unzOpen64(path.c_str())) {}
    ~UnzipArchive() {
        if (m_file) unzClose(m_file);
    }
    UnzipArchive(const UnzipArchive&) = delete;
    UnzipArchive& operator=(const UnzipArchive&) = delete;
    unzFile get() const { return m_file; }

private:
    unzFile m_file;
};

// Closes the entry's data on every way out of the extraction.
class OpenEntry {
public:
    explicit OpenEntry(unzFile file) : m_file(file), m_open(unzOpenCurrentFile(file) == UNZ_OK) {}
    ~OpenEntry() {
        if (m_open) unzCloseCurrentFile(m_file);
    }
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;
    bool ok() const { return m_open; }

private:
    unzFile m_file;
    bool m_open;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasDriveLetter(std::u16string_view name) {
    if (name.size() < 2 || name[1] != u':') return false;
    char16_t c = name[0];
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool HasParentSegment(std::u16string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == u"..") return true;
        start = end + 1;
    }
    return false;
}

// A name that could lead out of the destination.
bool IsUnsafeName(std::u16string_view name) {
    return name.empty() || IsSeparator(name[0]) || HasDriveLetter(name) || HasParentSegment(name);
}

std::u16string DecodeName(const char* bytes, uLong flag) {
    return (flag & kUtf8NameFlag) ? platform::Utf8ToWide(bytes) : platform::AnsiToWide(bytes);
}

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

bool CopyEntryData(unzFile zip, int fd) {
    std::array<char, kChunkBytes> buffer;
    for (;;) {
        int read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) return false;
        if (read == 0) return true;
        ssize_t written = ::write(fd, buffer.data(), static_cast<size_t>(read));
        if (written != read) return false;
    }
}

// The entry's DOS date (high half) and time (low half), read as local time.
void ApplyDosTime(int fd, uLong dosDate) {
    const unsigned date = (dosDate >> 16) & 0xFFFF, time = dosDate & 0xFFFF;
    std::tm local{};
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    local.tm_isdst = -1;
    if (local.tm_mday == 0 || local.tm_mon < 0 || local.tm_mon > 11) return;  // no valid stamp
    std::time_t stamp = std::mktime(&local);
    if (stamp == static_cast<std::time_t>(-1)) return;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ::futimens(fd, times);
}

bool WriteEntryFile(unzFile zip, const std::u16string& path, uLong dosDate) {
    const std::string native = Native(path);
    MakeWritable(native);
    FileDescriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return false;
    if (!CopyEntryData(zip, fd.get())) return false;
    ApplyDosTime(fd.get(), dosDate);
    return true;
}

bool ExtractCurrentEntry(unzFile zip, const std::u16string& prefix) {
    unz_file_info64 info{};
    char name[kNameBufferBytes] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    OpenEntry entry(zip);
    if (!entry.ok()) return false;
    // A longer name would be cut in the buffer and could name another file.
    if (info.size_filename >= kNameBufferBytes) return false;
    const std::u16string decoded = DecodeName(name, info.flag);
    if (IsUnsafeName(decoded)) return false;
    std::u16string last;
    const std::u16string path = WalkName(prefix, decoded, last);
    if (last.empty()) return true;  // a folder entry
    return WriteEntryFile(zip, path, info.dosDate);
}

}  // namespace

bool ExtractZip(const std::u16string& zipPath, const std::u16string& destDir) {
    UnzipArchive archive(Native(zipPath));
    if (!archive.get()) return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) return false;
    ::mkdir(Native(destDir).c_str(), 0755);
    std::u16string prefix = destDir;
    if (prefix.empty() || prefix.back() != u'/') prefix.push_back(u'/');
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (!ExtractCurrentEntry(archive.get(), prefix)) return false;
        if (i + 1 < global.number_entry && unzGoToNextFile(archive.get()) != UNZ_OK) return false;
    }
    return true;
}
