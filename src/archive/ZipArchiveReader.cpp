#include "archive/ZipArchiveReader.h"

#include "archive/DecodeEntryName.h"
#include "archive/DecoderMemory.h"
#include "archive/ZipMethodName.h"

namespace {

constexpr uint16_t kStrongEncryptionFlag = 0x40;
constexpr uint16_t kAesMethod = 99;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The entry's DOS date (high half) and time (low half), read as local time.
std::optional<std::time_t> DosTime(uint32_t dosDateTime) {
    const unsigned date = (dosDateTime >> 16) & 0xFFFF, time = dosDateTime & 0xFFFF;
    std::tm local{};
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    local.tm_isdst = -1;
    if (local.tm_mday == 0 || local.tm_mon < 0 || local.tm_mon > 11)
        return std::nullopt;  // no valid stamp
    const std::time_t stamp = std::mktime(&local);
    if (stamp == static_cast<std::time_t>(-1)) return std::nullopt;
    return stamp;
}

std::u16string NameOf(const ZipRecord& record) {
    if (record.flag & ZipRecord::kUtf8NameFlag) return DecodeEntryName(record.rawName, true);
    if (!record.unicodePath.empty()) return DecodeEntryName(record.unicodePath, true);
    return DecodeEntryName(record.rawName, false);
}

}  // namespace

ZipArchiveReader::ZipArchiveReader(const std::string& path) : m_file(path), m_directory(m_file) {
    if (!m_file.ok())
        Fail(ArchiveErrorCode::kReadFailed, "cannot open the archive");
    else if (!m_directory.ok())
        Fail(ArchiveErrorCode::kDamaged, "no zip end record");
}

void ZipArchiveReader::Fail(ArchiveErrorCode code, std::string message) {
    if (m_error.code == ArchiveErrorCode::kNone) m_error = ArchiveError{code, std::move(message)};
}

bool ZipArchiveReader::Next(ArchiveEntry& entry) {
    m_decoder.reset();
    m_haveEntry = false;
    if (!ok()) return false;
    if (!m_directory.Next(m_record)) {
        if (m_directory.Failed())
            Fail(ArchiveErrorCode::kDamaged, "a damaged central directory record");
        return false;
    }
    m_haveEntry = true;
    entry = ArchiveEntry{};
    entry.name = NameOf(m_record);
    entry.nameTooLong = m_record.nameTooLong;
    entry.kind = !entry.name.empty() && IsSeparator(entry.name.back()) ? ArchiveEntry::Kind::kFolder
                                                                       : ArchiveEntry::Kind::kFile;
    entry.size = m_record.uncompressedSize;
    entry.compressedSize = m_record.compressedSize;
    entry.modified = DosTime(m_record.dosDateTime);
    entry.encrypted = (m_record.flag & (ZipRecord::kEncryptedFlag | kStrongEncryptionFlag)) != 0 ||
                      m_record.method == kAesMethod;
    if (!IsReadableZipMethod(m_record.method))
        entry.unreadableMethod = ZipMethodName(m_record.method);
    else
        entry.unreadableMethod = DictionaryBeyondBound();
    return true;
}

std::string ZipArchiveReader::DictionaryBeyondBound() const {
    if (!NamesDictionary(m_record.method)) return {};  // the other methods need little memory
    const std::optional<uint64_t> start = m_directory.DataStart(m_record);
    if (!start) return {};
    std::string first(64, '\0');
    const long got = m_file.ReadAt(*start, first.data(), first.size());
    first.resize(got > 0 ? static_cast<size_t>(got) : 0);
    const std::optional<uint64_t> dictionary = DictionaryBytes(m_record.method, first);
    if (!dictionary || *dictionary <= kMaxDictionaryBytes) return {};
    return ZipMethodName(m_record.method) + " with a dictionary of " +
           std::to_string(*dictionary >> 20) + " MB (at most " +
           std::to_string(kMaxDictionaryBytes >> 20) + " MB)";
}

bool ZipArchiveReader::OpenData() {
    if (m_record.flag & (ZipRecord::kEncryptedFlag | kStrongEncryptionFlag) ||
        m_record.method == kAesMethod) {
        Fail(ArchiveErrorCode::kEncrypted);
        return false;
    }
    if (!IsReadableZipMethod(m_record.method)) {
        Fail(ArchiveErrorCode::kUnsupportedMethod, ZipMethodName(m_record.method));
        return false;
    }
    if (std::string beyond = DictionaryBeyondBound(); !beyond.empty()) {
        Fail(ArchiveErrorCode::kUnsupportedMethod, beyond);
        return false;
    }
    const std::optional<uint64_t> start = m_directory.DataStart(m_record);
    if (!start) {
        Fail(ArchiveErrorCode::kDamaged, "a local header outside the file");
        return false;
    }
    m_decoder = std::make_unique<ZipEntryDecoder>(m_file, m_record, *start);
    return true;
}

long ZipArchiveReader::Read(char* out, size_t capacity) {
    if (!ok() || !m_haveEntry) return -1;
    if (!m_decoder && !OpenData()) return -1;
    const long got = m_decoder->Read(out, capacity);
    if (got < 0) Fail(ArchiveErrorCode::kDamaged, "damaged entry data");
    return got;
}
