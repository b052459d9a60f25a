/*
 * Unpacks a zip archive below a folder in two passes over its entries. The first pass reads what
 * the entries declare and can end the job before a file is touched; the free space is then asked
 * for the declared total. The second pass starts again at the first entry, decodes and checks its
 * name, makes the folders on the way, and copies the content in small pieces through one budget
 * shared by the whole archive. Both passes stop at the first failure, which travels up as an enum
 * value and gets its wording at the end.
 */
#include "download/ExtractZip.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <string_view>

#include "download/ZipArchiveFile.h"
#include "download/ZipEntryReader.h"
#include "platform/FreeSpace.h"
#include "platform/IsNpkFileName.h"
#include "platform/IsPlainFileName.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

namespace {

constexpr uLong kUtf8NameFlag = 0x800;
// Also the step at which limits are tested: a piece is inflated, counted, then written or refused.
constexpr size_t kChunkBytes = 4096;

std::string Native(std::u16string_view path) { return platform::WideToUtf8(path); }

// Owns one descriptor, so that the early returns of the copy still close the file.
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
        // Cleared before the close, so that the destructor does not close the same number again;
        // by then another thread could have been given it.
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

// Compares whole segments: "a\..\b" splits into "a", ".." and "b" and matches, while "a..b" is a
// single segment and passes.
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
    // The empty test must come first, since the next one reads name[0]. A drive letter counts even
    // without a separator, as in "C:x".
    return name.empty() || IsSeparator(name[0]) || HasDriveLetter(name) || HasParentSegment(name);
}

// Folds ASCII letters by hand, so "utf-8" matches whatever the locale is.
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

// Reads errno, so it must be called before another system call can change it. An exhausted quota
// counts as a full disk.
ExtractFailure WriteFailure() { return errno == ENOSPC || errno == EDQUOT ? ExtractFailure::kNoSpace : ExtractFailure::kWriteFailed; }

// Wine sees names case-blind: compare them folded the way it folds them.
std::u16string FoldCase(std::u16string_view name) {
    // Created once and kept for the life of the process. If the locale is missing the handle is
    // null and the loop folds A to Z alone.
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        else if (c >= 0x80 && (c < 0xD800 || c > 0xDFFF) && unicode)
            c = static_cast<char16_t>(::towlower_l(static_cast<wint_t>(c), unicode));
    }
    return folded;
}

// More than kBombRatio times the compressed size, once past kBombFloorBytes.
bool IsLikelyBomb(uint64_t inflated, uint64_t compressed) {
    // Small entries may have a high ratio: up to 1 MiB passes whatever its compressed size.
    if (inflated <= kBombFloorBytes) return false;
    // The first test keeps the product from overflowing. With 10,000 compressed bytes the bound is
    // 2,000,000, so 2,097,152 inflated bytes are refused and 1,900,000 are not.
    return compressed < UINT64_MAX / kBombRatio && inflated > compressed * kBombRatio;
}

uint64_t Megabytes(uint64_t bytes) { return bytes >> 20; }

// Control bytes of a name are shown as "?" in a message.
std::string Printable(std::u16string_view name) {
    std::u16string shown(name);
    for (char16_t& c : shown)
        if (platform::IsControlCharacter(c)) c = u'?';
    return platform::WideToUtf8(shown);
}

std::string CauseOf(ExtractFailure failure, const ExtractLimits& limits) {
    switch (failure) {
        case ExtractFailure::kNone: return {};
        case ExtractFailure::kNoSpace: return "no space left";
        case ExtractFailure::kRefusedName: return "refused entry name in the archive";
        case ExtractFailure::kWriteFailed: return "cannot write the package";
        case ExtractFailure::kTooLarge:
            return "the package unpacks to more than " + std::to_string(Megabytes(limits.maxUnpackedBytes)) +
                   " MB (max_unpacked_mb)";
        case ExtractFailure::kTooManyEntries:
            return "the package has more than " + std::to_string(limits.maxEntries) + " entries (max_package_entries)";
        case ExtractFailure::kLikelyBomb:
            return "an entry inflates more than " + std::to_string(kBombRatio) + " times: likely a zip bomb";
        case ExtractFailure::kCaseClash: return "NPK names that differ only in letter case";
        // Shares the return below the switch.
        case ExtractFailure::kDamaged: break;
    }
    return "damaged archive";
}

// Also wraps success: for kNone the cause is empty, so a caller can pass a result on without
// testing it first.
ExtractResult Failed(ExtractFailure failure, const ExtractLimits& limits) { return {failure, CauseOf(failure, limits)}; }

// What the central directory claims, checked before a byte is written.
class ArchiveSurvey {
public:
    explicit ArchiveSurvey(const ExtractLimits& limits) : m_limits(limits) {}

    ExtractResult Run(ZipArchiveFile& archive, uint64_t entries) {
        // Tested before the walk, so an archive with too many entries costs no reading of them.
        if (entries > m_limits.maxEntries) return Failed(ExtractFailure::kTooManyEntries, m_limits);
        if (entries > 0 && !archive.GoToFirst()) return Failed(ExtractFailure::kDamaged, m_limits);
        for (uint64_t i = 0; i < entries; ++i) {
            ZipEntry entry;
            if (!archive.ReadEntry(entry)) return Failed(ExtractFailure::kDamaged, m_limits);
            ExtractResult checked = Check(entry);
            if (checked.failure != ExtractFailure::kNone) return checked;
            // Moves on while another entry is due; a step past the last one would fail and be
            // mistaken for damage.
            if (i + 1 < entries && !archive.GoToNext()) return Failed(ExtractFailure::kDamaged, m_limits);
        }
        return {};
    }
    uint64_t DeclaredBytes() const { return m_declared; }

private:
    ExtractResult Check(const ZipEntry& entry) {
        if (IsLikelyBomb(entry.uncompressedSize, entry.compressedSize))
            return Failed(ExtractFailure::kLikelyBomb, m_limits);
        // Adding at most limit + 1 per entry is enough to exceed the limit and keeps huge claims
        // from wrapping the sum. With a limit of 100, an entry claiming 5,000 adds 101 and fails
        // on the next line.
        m_declared += std::min(entry.uncompressedSize, m_limits.maxUnpackedBytes + 1);
        if (m_declared > m_limits.maxUnpackedBytes) return Failed(ExtractFailure::kTooLarge, m_limits);
        if (entry.nameTooLong) return {};  // refused when its turn comes
        const std::u16string name = DecodeName(entry.rawName.c_str(), entry.flag);
        if (!IsNpkFileName(platform::WideToUtf8(name))) return {};
        // The map keeps the first spelling under the folded key. After "A.NPK" is stored under
        // "a.npk", a later "a.NPK" finds that key with another spelling and is a clash.
        auto [seen, added] = m_npkNames.emplace(FoldCase(name), name);
        if (added || seen->second == name) return {};  // the same name twice: the later replaces
        ExtractResult clash = Failed(ExtractFailure::kCaseClash, m_limits);
        clash.cause += ": " + Printable(seen->second) + " and " + Printable(name);
        return clash;
    }

    const ExtractLimits& m_limits;
    uint64_t m_declared = 0;
    std::map<std::u16string, std::u16string> m_npkNames;  // folded name, first name seen
};

// Counts what comes out of the inflater against the entry's claim and the limits.
class InflatedBudget {
public:
    explicit InflatedBudget(const ExtractLimits& limits) : m_limits(limits) {}

    void StartEntry(const ZipEntry& entry) {
        m_entry = &entry;
        m_entryBytes = 0;
    }
    ExtractFailure Take(uint64_t bytes) {
        m_entryBytes += bytes;
        // Not reset by StartEntry, so the unpacked limit holds for the whole archive.
        m_totalBytes += bytes;
        if (m_entryBytes > m_entry->uncompressedSize) return ExtractFailure::kDamaged;  // longer than it said
        if (m_totalBytes > m_limits.maxUnpackedBytes) return ExtractFailure::kTooLarge;
        if (IsLikelyBomb(m_entryBytes, m_entry->compressedSize)) return ExtractFailure::kLikelyBomb;
        return ExtractFailure::kNone;
    }
    bool EntryComplete() const { return m_entryBytes == m_entry->uncompressedSize; }

private:
    const ExtractLimits& m_limits;
    const ZipEntry* m_entry = nullptr;
    uint64_t m_entryBytes = 0;
    uint64_t m_totalBytes = 0;
};

// Copies the entry's content and checks it against the entry: every piece
// against the budget as it comes, the size and the CRC at the end.
ExtractFailure CopyEntryData(ZipEntryReader& reader, int fd, InflatedBudget& budget) {
    std::array<char, kChunkBytes> buffer;
    for (;;) {
        const long read = reader.Read(buffer.data(), buffer.size());
        if (read < 0) return ExtractFailure::kDamaged;
        if (read == 0) break;
        // Counted before the write, so the piece that breaks a limit does not reach the disk.
        const ExtractFailure over = budget.Take(static_cast<uint64_t>(read));
        if (over != ExtractFailure::kNone) return over;
        const ssize_t written = ::write(fd, buffer.data(), static_cast<size_t>(read));
        // A short write sets no errno, so it is reported as a full disk without asking.
        if (written != read) return written < 0 ? WriteFailure() : ExtractFailure::kNoSpace;
    }
    // The CRC covers the whole content, so it is compared after the reader has reported the end.
    // An empty entry gets here on its first read with 0 of 0 bytes.
    return budget.EntryComplete() && reader.CrcMatches() ? ExtractFailure::kNone : ExtractFailure::kDamaged;
}

// The entry's DOS date (high half) and time (low half), read as local time.
void ApplyDosTime(int fd, uLong dosDate) {
    // Date 0x5A21 gives day 1, month 1 and year 45 after 1980, that is 1 January 2025. Time 0x63C5
    // gives 12:30:10, as seconds are stored in steps of two.
    const unsigned date = (dosDate >> 16) & 0xFFFF, time = dosDate & 0xFFFF;
    std::tm local{};
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // Lets mktime decide whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    if (local.tm_mday == 0 || local.tm_mon < 0 || local.tm_mon > 11) return;  // no valid stamp
    std::time_t stamp = std::mktime(&local);
    if (stamp == static_cast<std::time_t>(-1)) return;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ::futimens(fd, times);
}

ExtractFailure WriteEntryFile(ZipEntryReader& reader, const std::u16string& path, const ZipEntry& entry,
                              InflatedBudget& budget) {
    const std::string native = Native(path);
    MakeWritable(native);
    // O_TRUNC leaves no tail of a longer old file, and O_NOFOLLOW makes the open fail when the
    // last part of the path is a link.
    FileDescriptor fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return WriteFailure();
    ExtractFailure copied = CopyEntryData(reader, fd.get(), budget);
    if (copied != ExtractFailure::kNone) return copied;
    // Must follow the last write, which would set the modification time anew, and precede Close,
    // which gives up the descriptor.
    ApplyDosTime(fd.get(), entry.dosDate);
    // Some file systems report a failed write at close, so its result decides too.
    return fd.Close() ? ExtractFailure::kNone : WriteFailure();
}

// Closes the entry's data on every way out of the extraction.
class OpenEntryData {
public:
    explicit OpenEntryData(ZipArchiveFile& archive) : m_archive(archive) {}
    ~OpenEntryData() { m_archive.CloseData(); }
    OpenEntryData(const OpenEntryData&) = delete;
    OpenEntryData& operator=(const OpenEntryData&) = delete;

private:
    ZipArchiveFile& m_archive;
};

ExtractFailure ExtractCurrentEntry(ZipArchiveFile& archive, const std::u16string& prefix, InflatedBudget& budget) {
    ZipEntry entry;
    if (!archive.ReadEntry(entry)) return ExtractFailure::kDamaged;
    uint64_t dataStart = 0;
    // Placed before OpenData, so CloseData also runs when opening fails or the name is refused.
    // The reader below is declared later and so is destroyed before the data is closed.
    OpenEntryData open(archive);
    if (!archive.OpenData(entry, dataStart)) return ExtractFailure::kDamaged;
    // A longer name would be cut in the buffer and could name another file.
    if (entry.nameTooLong) return ExtractFailure::kRefusedName;
    const std::u16string decoded = DecodeName(entry.rawName.c_str(), entry.flag);
    // Must stay ahead of WalkName, which already creates folders.
    if (IsUnsafeName(decoded)) return ExtractFailure::kRefusedName;
    std::u16string last;
    const std::u16string path = WalkName(prefix, decoded, last);
    if (last.empty()) return ExtractFailure::kNone;  // a folder entry
    budget.StartEntry(entry);
    ZipEntryReader reader(archive, entry, dataStart);
    return WriteEntryFile(reader, path, entry, budget);
}

ExtractFailure ExtractEntries(ZipArchiveFile& archive, uint64_t entries, const std::u16string& destDir,
                              const ExtractLimits& limits) {
    ::mkdir(Native(destDir).c_str(), 0755);
    std::u16string prefix = destDir;
    if (prefix.empty() || prefix.back() != u'/') prefix.push_back(u'/');
    // The survey left the archive at its last entry, so the second pass has to go back.
    if (entries > 0 && !archive.GoToFirst()) return ExtractFailure::kDamaged;
    // One budget for the loop, so its total grows from entry to entry.
    InflatedBudget budget(limits);
    for (uint64_t i = 0; i < entries; ++i) {
        ExtractFailure entry = ExtractCurrentEntry(archive, prefix, budget);
        if (entry != ExtractFailure::kNone) return entry;
        if (i + 1 < entries && !archive.GoToNext()) return ExtractFailure::kDamaged;
    }
    return ExtractFailure::kNone;
}

}  // namespace

ExtractLimits ExtractLimits::FromSettings() {
    const platform::Settings& settings = platform::Settings::Get();
    return ExtractLimits{settings.MaxUnpackedBytes(), settings.MaxPackageEntries()};
}

ExtractResult ExtractPackage(const std::u16string& zipPath, const std::u16string& destDir,
                             const ExtractLimits& limits) {
    ZipArchiveFile archive(Native(zipPath));
    if (!archive.ok()) return Failed(ExtractFailure::kDamaged, limits);
    const uint64_t entries = archive.EntryCount();
    ArchiveSurvey survey(limits);
    // Nothing has been created at this point, so a refusal here leaves the destination as it was.
    ExtractResult surveyed = survey.Run(archive, entries);
    if (surveyed.failure != ExtractFailure::kNone) return surveyed;
    std::string noRoom;
    if (!platform::HasFreeSpace(std::filesystem::path(Native(destDir)), survey.DeclaredBytes(), noRoom))
        return ExtractResult{ExtractFailure::kNoSpace, noRoom};
    return Failed(ExtractEntries(archive, entries, destDir, limits), limits);
}

ExtractFailure ExtractZipChecked(const std::u16string& zipPath, const std::u16string& destDir) {
    return ExtractPackage(zipPath, destDir, ExtractLimits::FromSettings()).failure;
}

bool ExtractZip(const std::u16string& zipPath, const std::u16string& destDir) {
    return ExtractZipChecked(zipPath, destDir) == ExtractFailure::kNone;
}
