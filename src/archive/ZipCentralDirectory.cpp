/*
 * Finds a zip's central directory from the end of the file and hands out its records one by one.
 * The constructor locates the end record, or the Zip64 one it leads to, and from it sets the
 * record count, the first record's position and the shift caused by bytes in front of the archive.
 * Next applies that shift to each local offset, so DataStart and TakeLocalSizes work with true
 * file positions. A damaged record ends the walk, and the failure flag tells this from a normal
 * end.
 */
#include "archive/ZipCentralDirectory.h"

#include <algorithm>
#include <vector>

#include "archive/ZipExtraFields.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kRecordSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndBytes = 22, kZip64EndBytes = 56, kLocatorBytes = 20, kRecordBytes = 46,
                 kLocalBytes = 30;
// A 32-bit size with this value says that the real one is in a Zip64 extra field.
constexpr uint64_t kMarker32 = 0xFFFFFFFF;

uint64_t Le(const unsigned char* bytes, int count) { return ZipLe(bytes, count); }

}  // namespace

ZipCentralDirectory::ZipCentralDirectory(const ReadOnlyFile& file) : m_file(file) {
    m_ok = file.ok() && ReadEnd();
}

bool ZipCentralDirectory::ReadEnd() {
    const uint64_t size = m_file.Size();
    if (size < kEndBytes) return false;
    // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
    const uint64_t tail = std::min<uint64_t>(size, kEndBytes + 0xFFFF);
    std::vector<unsigned char> bytes(static_cast<size_t>(tail));
    if (!m_file.ReadExactAt(size - tail, bytes.data(), bytes.size())) return false;
    size_t found = bytes.size();
    // Searches backwards, so the match nearest the file's end wins. The first position tried is
    // the last one where 22 bytes still fit, and `at-- > 0` lets position 0 be tried too.
    for (size_t at = bytes.size() - kEndBytes + 1; at-- > 0;) {
        if (Le(bytes.data() + at, 4) == kEndSignature) {
            found = at;
            break;
        }
    }
    if (found == bytes.size()) return false;
    const unsigned char* end = bytes.data() + found;
    const uint64_t endAt = size - tail + found;
    // A Zip64 locator, if there is one, sits directly in front of the end record and holds the
    // position of the Zip64 end record at byte 8.
    if (endAt >= kLocatorBytes) {
        unsigned char locator[kLocatorBytes];
        if (m_file.ReadExactAt(endAt - kLocatorBytes, locator, sizeof locator) &&
            Le(locator, 4) == kZip64LocatorSignature) {
            const uint64_t zip64EndAt = Le(locator + 8, 8);
            if (zip64EndAt < endAt) return ReadZip64End(zip64EndAt);
        }
    }
    m_count = Le(end + 10, 2);
    const uint64_t directorySize = Le(end + 12, 4), directoryAt = Le(end + 16, 4);
    if (directorySize > endAt || directoryAt > endAt - directorySize) return false;
    // Bytes in front of the archive (a stub) move every offset it names.
    m_base = endAt - directorySize - directoryAt;
    // With a 100-byte stub, a directory of 50 bytes named at 500 and the end record at 650, the
    // base is 650 - 50 - 500 = 100 and the first record is at 600.
    m_next = m_base + directoryAt;
    return true;
}

bool ZipCentralDirectory::ReadZip64End(uint64_t zip64EndAt) {
    unsigned char end[kZip64EndBytes];
    if (!m_file.ReadExactAt(zip64EndAt, end, sizeof end) || Le(end, 4) != kZip64EndSignature)
        return false;
    m_count = Le(end + 32, 8);
    const uint64_t directorySize = Le(end + 40, 8), directoryAt = Le(end + 48, 8);
    // The directory is measured back from the Zip64 end record here, not from the classic one
    // behind it. The two tests keep the base below from wrapping.
    if (directorySize > zip64EndAt || directoryAt > zip64EndAt - directorySize) return false;
    m_base = zip64EndAt - directorySize - directoryAt;
    m_next = m_base + directoryAt;
    return true;
}

bool ZipCentralDirectory::Next(ZipRecord& record) {
    if (!m_ok || m_failed || m_taken >= m_count) return false;
    // Every early return below thus leaves the reader failed, and later calls return false at
    // once.
    m_failed = true;  // until the record is read whole
    unsigned char fixed[kRecordBytes];
    if (!m_file.ReadExactAt(m_next, fixed, sizeof fixed) || Le(fixed, 4) != kRecordSignature)
        return false;
    const size_t nameBytes = static_cast<size_t>(Le(fixed + 28, 2)),
                 extraBytes = static_cast<size_t>(Le(fixed + 30, 2));
    const size_t commentBytes = static_cast<size_t>(Le(fixed + 32, 2));
    // Name and extra field lie next to each other and are read together; the comment is only
    // counted, to find the next record.
    std::string variable(nameBytes + extraBytes, '\0');
    if (!m_file.ReadExactAt(m_next + kRecordBytes, variable.data(), variable.size())) return false;
    record = ZipRecord{};
    record.flag = static_cast<uint16_t>(Le(fixed + 8, 2));
    record.method = static_cast<uint16_t>(Le(fixed + 10, 2));
    // The date goes into the upper half and the time into the lower: date 0x5A21 and time 0x6000
    // give 0x5A216000.
    record.dosDateTime = static_cast<uint32_t>((Le(fixed + 14, 2) << 16) | Le(fixed + 12, 2));
    record.crc = static_cast<uint32_t>(Le(fixed + 16, 4));
    record.compressedSize = Le(fixed + 20, 4);
    record.uncompressedSize = Le(fixed + 24, 4);
    record.localOffset = Le(fixed + 42, 4);
    const std::string name = variable.substr(0, nameBytes), extra = variable.substr(nameBytes);
    // The pointers stand in the order in which a Zip64 extra field stores its values, and must
    // keep it.
    ReadZipExtra(extra, name,
                 {&record.uncompressedSize, &record.compressedSize, &record.localOffset},
                 &record.unicodePath);
    record.nameTooLong = name.size() > kMaxNameBytes;
    // Cut only after ReadZipExtra has had the whole name, since the Unicode path's CRC is taken
    // over the full stored name.
    record.rawName = name.substr(0, kMaxNameBytes);
    // Makes sure that the shifted offset is no larger than the file, without an addition that
    // could wrap.
    if (record.localOffset > m_file.Size() - std::min(m_file.Size(), m_base)) return false;
    record.localOffset += m_base;
    // A marker still standing after the extra field was read means that the central record lacks
    // the real size, so the local header is asked.
    if ((record.compressedSize == kMarker32 || record.uncompressedSize == kMarker32) &&
        !TakeLocalSizes(record))
        return false;
    m_next += kRecordBytes + nameBytes + extraBytes + commentBytes;
    ++m_taken;
    m_failed = false;
    return true;
}

bool ZipCentralDirectory::TakeLocalSizes(ZipRecord& record) const {
    unsigned char local[kLocalBytes];
    if (!m_file.ReadExactAt(record.localOffset, local, sizeof local) ||
        Le(local, 4) != kLocalSignature)
        return false;
    uint64_t compressed = Le(local + 18, 4), uncompressed = Le(local + 22, 4);
    const size_t nameBytes = static_cast<size_t>(Le(local + 26, 2)),
                 extraBytes = static_cast<size_t>(Le(local + 28, 2));
    std::string extra(extraBytes, '\0');
    if (!m_file.ReadExactAt(record.localOffset + kLocalBytes + nameBytes, extra.data(),
                            extra.size()))
        return false;
    // Only the two sizes are wanted here, so no name, offset or Unicode path is passed.
    ReadZipExtra(extra, {}, {&uncompressed, &compressed}, nullptr);
    // Replaces just the sizes still unknown; one that the central record did give keeps its value.
    if (record.compressedSize == kMarker32) record.compressedSize = compressed;
    if (record.uncompressedSize == kMarker32) record.uncompressedSize = uncompressed;
    return true;
}

std::optional<uint64_t> ZipCentralDirectory::DataStart(const ZipRecord& record) const {
    const uint64_t size = m_file.Size();
    unsigned char local[kLocalBytes];
    if (record.localOffset > size || size - record.localOffset < kLocalBytes) return std::nullopt;
    if (!m_file.ReadExactAt(record.localOffset, local, sizeof local) ||
        Le(local, 4) != kLocalSignature)
        return std::nullopt;
    // The local header's own lengths count, as its extra field may differ from the central one. At
    // offset 1000, with a name of 8 and an extra field of 20 bytes, the data starts at 1058.
    const uint64_t start = record.localOffset + kLocalBytes + Le(local + 26, 2) + Le(local + 28, 2);
    // The compressed data must fit as well: an entry cut off by the file's end has no start.
    if (start > size || record.compressedSize > size - start) return std::nullopt;
    return start;
}
