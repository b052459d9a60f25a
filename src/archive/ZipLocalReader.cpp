/*
 * Walks a zip's local headers in turn, each one giving the position of the next. Next has
 * ReadHeader parse the header at m_next into m_record and move m_next past the data, then turns
 * the record into an entry. Read decodes that entry from m_dataStart with a decoder made on its
 * first call. The first error stays in m_error and stops both for good.
 */
#include "archive/ZipLocalReader.h"

#include <string>

#include "archive/ZipExtraFields.h"
#include "archive/ZipRecordEntry.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalBytes = 30;
constexpr uint16_t kDataDescriptorFlag = 0x8;

}  // namespace

ZipLocalReader::ZipLocalReader(const IByteSource& source) : m_source(source) {}

void ZipLocalReader::Fail(ArchiveErrorCode code, std::string message) {
    if (m_error.code == ArchiveErrorCode::kNone) m_error = ArchiveError{code, std::move(message)};
}

bool ZipLocalReader::Next(ArchiveEntry& entry) {
    // The old decoder belongs to the previous entry, whose content need not have been read: m_next
    // already lies behind it.
    m_decoder.reset();
    m_haveEntry = false;
    if (m_error.code != ArchiveErrorCode::kNone || !ReadHeader()) return false;
    m_haveEntry = true;
    entry = EntryOfZipRecord(m_record);
    if (entry.unreadableMethod.empty())
        entry.unreadableMethod = ZipDictionaryBeyondBound(m_record, m_source, m_dataStart);
    return true;
}

bool ZipLocalReader::ReadHeader() {
    unsigned char fixed[kLocalBytes];
    const long got = m_source.ReadAt(m_next, fixed, sizeof fixed);
    // Four bytes are enough to recognise the end. An end record can be as short as 22 bytes, so
    // all 30 are demanded only once the signature has matched.
    if (got < 4) {
        Fail(ArchiveErrorCode::kReadFailed, "the archive ends early");
        return false;
    }
    if (ZipLe(fixed, 4) != kLocalSignature) return false;  // the central directory begins
    if (got < static_cast<long>(sizeof fixed)) {
        Fail(ArchiveErrorCode::kReadFailed, "the archive ends early");
        return false;
    }
    ZipRecord record;
    record.flag = static_cast<uint16_t>(ZipLe(fixed + 6, 2));
    if (record.flag & kDataDescriptorFlag) {
        Fail(ArchiveErrorCode::kUnsupportedMethod, "sizes after the data");
        return false;
    }
    record.method = static_cast<uint16_t>(ZipLe(fixed + 8, 2));
    record.dosDateTime = static_cast<uint32_t>((ZipLe(fixed + 12, 2) << 16) | ZipLe(fixed + 10, 2));
    record.crc = static_cast<uint32_t>(ZipLe(fixed + 14, 4));
    record.compressedSize = ZipLe(fixed + 18, 4);
    record.uncompressedSize = ZipLe(fixed + 22, 4);
    record.localOffset = m_next;
    const size_t nameBytes = static_cast<size_t>(ZipLe(fixed + 26, 2)),
                 extraBytes = static_cast<size_t>(ZipLe(fixed + 28, 2));
    std::string variable(nameBytes + extraBytes, '\0');
    if (!m_source.ReadExactAt(m_next + kLocalBytes, variable.data(), variable.size())) {
        Fail(ArchiveErrorCode::kReadFailed, "the archive ends early");
        return false;
    }
    const std::string name = variable.substr(0, nameBytes), extra = variable.substr(nameBytes);
    // The zip64 field stores the uncompressed size first. The name goes in before it is cut below,
    // because the Unicode Path's CRC covers all of it.
    ReadZipExtra(extra, name, {&record.uncompressedSize, &record.compressedSize},
                 &record.unicodePath);
    record.nameTooLong = name.size() > ZipCentralDirectory::kMaxNameBytes;
    record.rawName = name.substr(0, ZipCentralDirectory::kMaxNameBytes);
    m_dataStart = m_next + kLocalBytes + nameBytes + extraBytes;
    // Keeps the sum below from wrapping to an earlier position. A header at 0 with a 5-byte name,
    // no extra field and 100 compressed bytes puts the data at 35 and the next header at 135.
    if (record.compressedSize > UINT64_MAX - m_dataStart) {
        Fail(ArchiveErrorCode::kDamaged, "an entry beyond any file");
        return false;
    }
    m_next = m_dataStart + record.compressedSize;
    m_record = std::move(record);
    return true;
}

long ZipLocalReader::Read(char* out, size_t capacity) {
    if (m_error.code != ArchiveErrorCode::kNone || !m_haveEntry) return -1;
    if (!m_decoder) {
        // Checked only when content is asked for, so a caller can still list an encrypted entry
        // and step past it.
        if (IsEncryptedZipRecord(m_record)) {
            Fail(ArchiveErrorCode::kEncrypted);
            return -1;
        }
        m_decoder = std::make_unique<ZipEntryDecoder>(m_source, m_record, m_dataStart);
    }
    const long got = m_decoder->Read(out, capacity);
    if (got < 0) Fail(ArchiveErrorCode::kDamaged, "damaged entry data");
    return got;
}
