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
    // False on a CRC error of an entry read to its end.
    bool Close() {
        m_open = false;
        return unzCloseCurrentFile(m_file) == UNZ_OK;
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
    // False when the last writes could not be completed.
    bool Close() {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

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

bool IsUtf8CodePage() {
    std::string page = platform::AnsiCodePage();
    for (char& c : page)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return page == "UTF-8" || page == "UTF8";
}

bool HasReplacement(std::u16string_view text) { return text.find(u'\uFFFD') != std::u16string_view::npos; }

// Names from Chinese Windows archivers carry GBK bytes without the UTF-8 flag;
// when a UTF-8 desktop cannot read them, GB18030 can.
std::u16string DecodeName(const char* bytes, uLong flag) {
    if (flag & kUtf8NameFlag) return platform::Utf8ToWide(bytes);
    std::u16string name = platform::AnsiToWide(bytes);
    if (!HasReplacement(name) || !IsUtf8CodePage()) return name;
    std::u16string chinese = platform::DecodeText(bytes, "GB18030");
    return chinese.empty() || HasReplacement(chinese) ? name : chinese;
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

ExtractFailure WriteFailure() { return errno == ENOSPC || errno == EDQUOT ? ExtractFailure::kNoSpace : ExtractFailure::kWriteFailed; }

// Copies the entry's data and checks it against the entry: its size here, its
// CRC when the entry is closed (minizip tells it only then).
ExtractFailure CopyEntryData(unzFile zip, int fd, ZPOS64_T expectedSize) {
    std::array<char, kChunkBytes> buffer;
    ZPOS64_T total = 0;
    for (;;) {
        int read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) return ExtractFailure::kDamaged;
        if (read == 0) break;
        ssize_t written = ::write(fd, buffer.data(), static_cast<size_t>(read));
        if (written != read) return written < 0 ? WriteFailure() : ExtractFailure::kNoSpace;
        total += static_cast<ZPOS64_T>(read);
    }
    if (total != expectedSize) return ExtractFailure::kDamaged;
    return ExtractFailure::kNone;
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

ExtractFailure WriteEntryFile(unzFile zip, OpenEntry& entry, const std::u16string& path, const unz_file_info64& info) {
    const std::string native = Native(path);
    MakeWritable(native);
    FileDescriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return WriteFailure();
    ExtractFailure copied = CopyEntryData(zip, fd.get(), info.uncompressed_size);
    if (copied != ExtractFailure::kNone) return copied;
    if (!entry.Close()) return ExtractFailure::kDamaged;
    ApplyDosTime(fd.get(), info.dosDate);
    return fd.Close() ? ExtractFailure::kNone : WriteFailure();
}

ExtractFailure ExtractCurrentEntry(unzFile zip, const std::u16string& prefix) {
    unz_file_info64 info{};
    char name[kNameBufferBytes] = {};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
        return ExtractFailure::kDamaged;
    OpenEntry entry(zip);
    if (!entry.ok()) return ExtractFailure::kDamaged;
    // A longer name would be cut in the buffer and could name another file.
    if (info.size_filename >= kNameBufferBytes) return ExtractFailure::kRefusedName;
    const std::u16string decoded = DecodeName(name, info.flag);
    if (IsUnsafeName(decoded)) return ExtractFailure::kRefusedName;
    std::u16string last;
    const std::u16string path = WalkName(prefix, decoded, last);
    if (last.empty()) return ExtractFailure::kNone;  // a folder entry
    return WriteEntryFile(zip, entry, path, info);
}

}  // namespace

ExtractFailure ExtractZipChecked(const std::u16string& zipPath, const std::u16string& destDir) {
    UnzipArchive archive(Native(zipPath));
    if (!archive.get()) return ExtractFailure::kDamaged;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) return ExtractFailure::kDamaged;
    ::mkdir(Native(destDir).c_str(), 0755);
    std::u16string prefix = destDir;
    if (prefix.empty() || prefix.back() != u'/') prefix.push_back(u'/');
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        ExtractFailure entry = ExtractCurrentEntry(archive.get(), prefix);
        if (entry != ExtractFailure::kNone) return entry;
        if (i + 1 < global.number_entry && unzGoToNextFile(archive.get()) != UNZ_OK) return ExtractFailure::kDamaged;
    }
    return ExtractFailure::kNone;
}

bool ExtractZip(const std::u16string& zipPath, const std::u16string& destDir) {
    return ExtractZipChecked(zipPath, destDir) == ExtractFailure::kNone;
}
