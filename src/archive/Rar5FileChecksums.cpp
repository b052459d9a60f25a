/*
 * Steps from header to header of a RAR 5 file and returns the name and CRC of the next file
 * header. Headers are read whole into memory, while the data behind them is only skipped by its
 * declared size. The position and the stop flag persist between calls, so each call resumes where
 * the last one ended, and after a failure later calls return nothing.
 */
#include "archive/Rar5FileChecksums.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint64_t kSignatureBytes = 8;
constexpr uint64_t kMaxHeaderBytes = 2 << 20;  // the format's own bound
constexpr uint64_t kFileHeader = 2, kEncryptionHeader = 4, kEndHeader = 5;
// These bits belong to the flags every header starts with; the two below belong to a file header's
// own flags, so the shared value 0x2 means different things.
constexpr uint64_t kHasExtra = 0x1, kHasData = 0x2;
constexpr uint64_t kHasTime = 0x2, kHasCrc = 0x4;

// A variable-length integer (7 bits a byte, low bits first) at `at`, which moves past it.
std::optional<uint64_t> Vint(const std::string& bytes, size_t& at) {
    // Bytes AC 02 give 0x2C + (2 << 7) = 300. Nothing comes back when the bytes run out or the
    // tenth still has its top bit set, and `at` has moved even then.
    uint64_t value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

std::optional<Rar5FileChecksum> Rar5FileChecksums::Next() {
    while (!m_stopped && m_file.ok() && m_at < m_file.Size()) {
        m_stopped = true;  // until this header is read whole
        // The header's CRC (4 bytes), then its size as a variable-length integer.
        std::string start(4 + 3, '\0');
        const long got = m_file.ReadAt(m_at, start.data(), start.size());
        // Four CRC bytes and one size byte are the least a header can start with. Three size bytes
        // hold at most 2097151, so a size that goes on into a fourth makes Vint fail and ends the
        // walk.
        if (got < 5) break;
        start.resize(static_cast<size_t>(got));
        size_t used = 4;
        const std::optional<uint64_t> headerBytes = Vint(start, used);
        if (!headerBytes || *headerBytes == 0 || *headerBytes > kMaxHeaderBytes) break;
        std::string header(static_cast<size_t>(*headerBytes), '\0');
        if (!m_file.ReadExactAt(m_at + used, header.data(), header.size())) break;
        size_t pos = 0;
        const std::optional<uint64_t> type = Vint(header, pos), flags = Vint(header, pos);
        if (!type || !flags || *type == kEndHeader || *type == kEncryptionHeader) break;
        uint64_t dataBytes = 0;
        if ((*flags & kHasExtra) && !Vint(header, pos)) break;
        if (*flags & kHasData) {
            const std::optional<uint64_t> data = Vint(header, pos);
            if (!data) break;
            dataBytes = *data;
        }
        const uint64_t next = m_at + used + header.size();
        // With a file of 1000 bytes and `next` at 900, 100 data bytes pass and 101 stop the walk.
        // The min keeps the subtraction from wrapping.
        if (dataBytes > m_file.Size() - std::min(next, m_file.Size())) break;
        m_at = next + dataBytes;
        // The walk may go on from here, but a break further down still sets the flag again after
        // the loop.
        m_stopped = false;
        if (*type != kFileHeader) continue;
        Rar5FileChecksum checksum;
        const std::optional<uint64_t> fileFlags = Vint(header, pos);
        if (!fileFlags || !Vint(header, pos) || !Vint(header, pos))
            break;  // unpacked size, attributes
        // This may step past the header's end; the checks and Vint calls below all compare `pos`
        // with the size before they read.
        if (*fileFlags & kHasTime) pos += 4;
        if (*fileFlags & kHasCrc) {
            if (pos + 4 > header.size()) break;
            checksum.crc = Le32(header, pos);
            pos += 4;
        }
        const std::optional<uint64_t> method = Vint(header, pos), host = Vint(header, pos),
                                      nameBytes = Vint(header, pos);
        if (!method || !host || !nameBytes ||
            *nameBytes > header.size() - std::min(pos, header.size()))
            break;
        checksum.name = header.substr(pos, static_cast<size_t>(*nameBytes));
        return checksum;
    }
    m_stopped = true;
    return std::nullopt;
}
