/*
 * Hands out one entry in pieces: Read picks the stored or the deflated path by the record's method
 * and runs the CRC over what either one returns. Both paths advance m_next and lower
 * m_compressedLeft by the same count. The archive and the entry are held by reference, so both
 * must outlive the reader.
 */
#include "download/ZipEntryReader.h"

#include <algorithm>

namespace {

constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;
constexpr unsigned long kEncryptedFlag = 0x1;
constexpr size_t kInputBytes = 64 * 1024;

}  // namespace

ZipEntryReader::ZipEntryReader(ZipArchiveFile& archive, const ZipEntry& entry, uint64_t dataStart)
    : m_archive(archive), m_entry(entry), m_next(dataStart), m_compressedLeft(entry.compressedSize) {
    m_crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    if (entry.method == kDeflated && !(entry.flag & kEncryptedFlag)) {
        m_input.resize(kInputBytes);
        // Negative window bits select raw deflate: zip data has no zlib header or trailer.
        m_inflating = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
    }
}

ZipEntryReader::~ZipEntryReader() {
    if (m_inflating) inflateEnd(&m_stream);
}

long ZipEntryReader::Read(char* out, size_t capacity) {
    if (m_entry.flag & kEncryptedFlag) return -1;
    // Stays -1 for an unknown method, or when inflate could not be set up.
    long got = -1;
    if (m_entry.method == kStored) got = ReadStored(out, capacity);
    else if (m_entry.method == kDeflated && m_inflating) got = ReadDeflated(out, capacity);
    if (got > 0) m_crc = static_cast<uint32_t>(crc32(m_crc, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got)));
    return got;
}

long ZipEntryReader::ReadStored(char* out, size_t capacity) {
    if (m_compressedLeft == 0) return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(capacity, m_compressedLeft));
    const long got = m_archive.ReadAt(m_next, out, want);
    if (got <= 0) return -1;  // the archive ends inside the entry
    m_next += static_cast<uint64_t>(got);
    m_compressedLeft -= static_cast<uint64_t>(got);
    return got;
}

// Overwrites m_input, so it may run only once inflate has used up the previous bytes.
bool ZipEntryReader::FillInput() {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(m_input.size(), m_compressedLeft));
    const long got = m_archive.ReadAt(m_next, m_input.data(), want);
    if (got <= 0) return false;
    m_next += static_cast<uint64_t>(got);
    m_compressedLeft -= static_cast<uint64_t>(got);
    m_stream.next_in = m_input.data();
    m_stream.avail_in = static_cast<uInt>(got);
    return true;
}

long ZipEntryReader::ReadDeflated(char* out, size_t capacity) {
    if (m_ended || capacity == 0) return 0;
    m_stream.next_out = reinterpret_cast<Bytef*>(out);
    // avail_out is narrower than size_t on 64-bit systems; the cap of 1 GiB keeps a large capacity
    // from being cut off in the cast.
    m_stream.avail_out = static_cast<uInt>(std::min<size_t>(capacity, 1u << 30));
    const uInt before = m_stream.avail_out;
    // inflate can consume input before it yields a byte. Returning 0 then would read as the end of
    // the entry, so the loop runs on until something comes out or the stream ends.
    while (m_stream.avail_out == before) {
        if (m_stream.avail_in == 0) {
            // The stream must end within the entry's compressed bytes.
            if (m_compressedLeft == 0 || !FillInput()) return -1;
        }
        const int rc = inflate(&m_stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // The stream's end may come with a last piece of output; that is returned now, and the
            // next call gives 0.
            m_ended = true;
            break;
        }
        // Z_BUF_ERROR only means no progress was possible with this input; the next round fetches
        // more.
        if (rc != Z_OK && rc != Z_BUF_ERROR) return -1;
    }
    return static_cast<long>(before - m_stream.avail_out);
}
