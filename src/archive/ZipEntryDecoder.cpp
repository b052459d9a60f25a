#include "archive/ZipEntryDecoder.h"

#include <archive_entry.h>
#include <zlib.h>

#include <algorithm>

namespace {

constexpr size_t kInputBytes = 256 * 1024;
constexpr uint64_t kMarker32 = 0xFFFFFFFF;
// Of the general-purpose flag only the method's own options (bits 1 and 2,
// e.g. LZMA's end marker) go into the made header: the sizes are known, so no
// data descriptor follows, and the name is ours.
constexpr uint16_t kMethodOptionFlags = 0x6;

constexpr uint16_t kZstdMethod = 93;

void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string LocalHeader(const ZipRecord& record) {
    const bool zip64 = record.compressedSize >= kMarker32 || record.uncompressedSize >= kMarker32;
    std::string header;
    Put(header, 0x04034b50, 4);
    Put(header, zip64 ? 45 : 63, 2);
    Put(header, record.flag & kMethodOptionFlags, 2);
    Put(header, record.method, 2);
    Put(header, record.dosDateTime & 0xFFFF, 2);
    Put(header, record.dosDateTime >> 16, 2);
    Put(header, record.crc, 4);
    Put(header, zip64 ? kMarker32 : record.compressedSize, 4);
    Put(header, zip64 ? kMarker32 : record.uncompressedSize, 4);
    Put(header, 1, 2);               // the name "x"
    Put(header, zip64 ? 20 : 0, 2);  // the extra field
    header.push_back('x');
    if (zip64) {
        Put(header, 0x0001, 2), Put(header, 16, 2);
        Put(header, record.uncompressedSize, 8), Put(header, record.compressedSize, 8);
    }
    return header;
}

}  // namespace

ZipEntryDecoder::ZipEntryDecoder(const IByteSource& source, const ZipRecord& record,
                                 uint64_t dataStart)
    : m_source(source),
      m_header(LocalHeader(record)),
      m_next(dataStart),
      m_left(record.compressedSize),
      m_input(kInputBytes),
      m_expectedCrc(record.crc),
      m_expectedSize(record.uncompressedSize),
      m_ownCheck(record.method == kZstdMethod) {
    m_archive = archive_read_new();
    struct archive_entry* entry = nullptr;
    m_failed = !m_archive || archive_read_support_format_zip_streamable(m_archive) != ARCHIVE_OK ||
               archive_read_open(m_archive, this, nullptr, &ZipEntryDecoder::Feed, nullptr) !=
                   ARCHIVE_OK ||
               archive_read_next_header(m_archive, &entry) != ARCHIVE_OK;
}

ZipEntryDecoder::~ZipEntryDecoder() {
    if (m_archive) archive_read_free(m_archive);
}

long ZipEntryDecoder::Read(char* out, size_t capacity) {
    if (m_ended) return 0;
    if (m_failed) return -1;
    // A warning (a CRC that does not match) fails the entry too.
    la_ssize_t got = archive_read_data(m_archive, out, capacity);
    if (got > 0) {
        m_produced += static_cast<uint64_t>(got);
        if (m_ownCheck)
            m_crc = static_cast<uint32_t>(
                crc32(m_crc, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got)));
        return static_cast<long>(got);
    }
    // libarchive misses the end of a zstd entry whose size is a multiple of its
    // 128 KiB buffer and calls it cut; the whole content with its CRC is whole.
    if (got < 0 && m_ownCheck && m_produced == m_expectedSize && m_crc == m_expectedCrc) got = 0;
    m_ended = got == 0;
    m_failed = got < 0;
    return got < 0 ? -1 : 0;
}

la_ssize_t ZipEntryDecoder::Feed(struct archive*, void* opaque, const void** buffer) {
    auto* self = static_cast<ZipEntryDecoder*>(opaque);
    if (!self->m_headerGiven) {
        self->m_headerGiven = true;
        *buffer = self->m_header.data();
        return static_cast<la_ssize_t>(self->m_header.size());
    }
    if (self->m_left == 0) return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(self->m_input.size(), self->m_left));
    const long got = self->m_source.ReadAt(self->m_next, self->m_input.data(), want);
    if (got < 0) return ARCHIVE_FATAL;
    if (got == 0) return 0;  // the file ends inside the entry: libarchive calls it truncated
    self->m_next += static_cast<uint64_t>(got);
    self->m_left -= static_cast<uint64_t>(got);
    *buffer = self->m_input.data();
    return static_cast<la_ssize_t>(got);
}
