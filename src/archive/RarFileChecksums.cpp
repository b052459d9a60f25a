/*
 * Reads names and CRCs from the headers of both RAR generations, skipping the packed data between
 * them. The constructor tells the generations apart by the signature and sets the first block's
 * position; Next then hands each call to the walk for that format. Both walks keep their place in
 * the same position and stop flag. They raise the flag before parsing a block and lower it once
 * the block's full extent is known to fit the file, so a block cut short ends the walk for good.
 */
#include "archive/RarFileChecksums.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint64_t kRar4SignatureBytes = 7, kRar5SignatureBytes = 8;
constexpr unsigned kRar4MainHeader = 0x73, kRar4FileHeader = 0x74, kRar4EndHeader = 0x7B;
// The folder value is three bits that must all be set: 0xE0 marks a folder, 0xA0 does not. The
// split value below is the opposite case, where either of its two bits is enough.
constexpr unsigned kRar4LongBlock = 0x8000, kRar4Large = 0x100, kRar4Unicode = 0x200,
                   kRar4Folder = 0xE0;
constexpr unsigned kRar4Split = 0x3, kRar4EncryptedHeaders = 0x80;
constexpr uint64_t kMaxHeaderBytes = 2 << 20;  // the format's own bound
constexpr uint64_t kFileHeader = 2, kEncryptionHeader = 4, kEndHeader = 5;
constexpr uint64_t kHasExtra = 0x1, kHasData = 0x2;
constexpr uint64_t kHasTime = 0x2, kHasCrc = 0x4;

// A variable-length integer (7 bits a byte, low bits first) at `at`, which moves past it.
std::optional<uint64_t> Vint(const std::string& bytes, size_t& at) {
    uint64_t value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
}

// Reads low byte first and checks no bounds, so callers make sure that `at + count` lies within
// the string. A count of up to four fits the result.
uint32_t Le(const std::string& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

}  // namespace

std::optional<RarFileChecksum> RarFileChecksums::NextRar5() {
    while (!m_stopped && m_file.ok() && m_at < m_file.Size()) {
        m_stopped = true;  // until this header is read whole
        // The header's CRC (4 bytes), then its size as a variable-length integer.
        std::string start(4 + 3, '\0');
        const long got = m_file.ReadAt(m_at, start.data(), start.size());
        if (got < 5) break;
        start.resize(static_cast<size_t>(got));
        size_t used = 4;
        const std::optional<uint64_t> headerBytes = Vint(start, used);
        if (!headerBytes || *headerBytes == 0 || *headerBytes > kMaxHeaderBytes) break;
        std::string header(static_cast<size_t>(*headerBytes), '\0');
        // The declared size counts from behind the size field itself, hence the start at `m_at +
        // used`.
        if (!m_file.ReadExactAt(m_at + used, header.data(), header.size())) break;
        size_t pos = 0;
        // The order of these two matters, as each Vint call moves `pos` on to the next field.
        const std::optional<uint64_t> type = Vint(header, pos), flags = Vint(header, pos);
        if (!type || !flags || *type == kEndHeader || *type == kEncryptionHeader) break;
        uint64_t dataBytes = 0;
        // The size of the extra area is read only to get past it; the area itself lies behind the
        // fields used here.
        if ((*flags & kHasExtra) && !Vint(header, pos)) break;
        if (*flags & kHasData) {
            const std::optional<uint64_t> data = Vint(header, pos);
            if (!data) break;
            dataBytes = *data;
        }
        const uint64_t next = m_at + used + header.size();
        if (dataBytes > m_file.Size() - std::min(next, m_file.Size())) break;
        m_at = next + dataBytes;
        m_stopped = false;
        // Other kinds of header have been stepped over by now, with their data, and the loop takes
        // the next one.
        if (*type != kFileHeader) continue;
        RarFileChecksum checksum;
        const std::optional<uint64_t> fileFlags = Vint(header, pos);
        if (!fileFlags || !Vint(header, pos) || !Vint(header, pos))
            break;  // unpacked size, attributes
        if (*fileFlags & kHasTime) pos += 4;
        if (*fileFlags & kHasCrc) {
            if (pos + 4 > header.size()) break;
            checksum.crc = Le(header, pos, 4);
            pos += 4;
        }
        // The method and host fields are not used, but they must be decoded to find the name's
        // length and start.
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

RarFileChecksums::RarFileChecksums(const std::string& path) : m_file(path) {
    char signature[kRar5SignatureBytes] = {};
    m_stopped = !m_file.ReadExactAt(0, signature, sizeof signature);
    // The seventh byte is 0 in the 7-byte RAR 4 signature and 1 in the 8-byte RAR 5 one. A file
    // too short for eight bytes is already stopped by the line above.
    m_rar5 = signature[6] == 0x01;
    m_at = m_rar5 ? kRar5SignatureBytes : kRar4SignatureBytes;
}

std::optional<RarFileChecksum> RarFileChecksums::Next() { return m_rar5 ? NextRar5() : NextRar4(); }

// Unlike RAR 5, fields here have fixed places and the header size counts from the block's first
// byte, so all offsets below are relative to `m_at`.
std::optional<RarFileChecksum> RarFileChecksums::NextRar4() {
    while (!m_stopped && m_file.ok() && m_at < m_file.Size()) {
        m_stopped = true;  // until this block is read whole
        // CRC (2), type (1), flags (2), size (2); a long block adds a size (4).
        std::string fixed(11, '\0');
        const long got = m_file.ReadAt(m_at, fixed.data(), fixed.size());
        // Seven bytes are a complete short block, which may be the last thing in the file; the
        // other four are required only when the long flag is set.
        if (got < 7) break;
        const unsigned type = static_cast<unsigned char>(fixed[2]);
        const unsigned flags = Le(fixed, 3, 2), headerBytes = Le(fixed, 5, 2);
        // A size below seven cannot cover the fixed fields, and a size of zero would leave `m_at`
        // where it is and repeat the same block forever.
        if (headerBytes < 7 || type == kRar4EndHeader) break;
        // Everything after such a main header is encrypted, so no further block could be parsed.
        if (type == kRar4MainHeader && (flags & kRar4EncryptedHeaders)) break;
        uint64_t added = 0;
        if (flags & kRar4LongBlock) {
            if (got < 11) break;
            added = Le(fixed, 7, 4);
        }
        std::string header(headerBytes, '\0');
        if (!m_file.ReadExactAt(m_at, header.data(), header.size())) break;
        // A large file keeps the upper half of its packed size at offset 32: a low half of 0x10
        // and a high half of 1 give 0x100000010. Without it the walk would land inside the data.
        if (type == kRar4FileHeader && (flags & kRar4Large) && header.size() >= 36)
            added |= uint64_t{Le(header, 32, 4)} << 32;
        if (added > m_file.Size() - std::min(m_at + headerBytes, m_file.Size())) break;
        m_at += headerBytes + added;
        m_stopped = false;
        if (type != kRar4FileHeader) continue;
        // Large files have two more 4-byte fields, the high halves of the packed and unpacked
        // sizes, in front of the name.
        const size_t nameAt = (flags & kRar4Large) ? 40 : 32;
        if (header.size() < nameAt) break;
        const size_t nameBytes = Le(header, 26, 2);
        // Cannot wrap, since the header was just found to reach `nameAt`.
        if (nameBytes > header.size() - nameAt) break;
        RarFileChecksum checksum;
        checksum.name = header.substr(nameAt, nameBytes);
        for (char& c : checksum.name)
            if (c == '\\') c = '/';
        // A Unicode name is given by libarchive in its Unicode form, which then
        // differs; a folder or a file split over volumes has nothing to check.
        if ((flags & kRar4Folder) != kRar4Folder && !(flags & kRar4Split) &&
            !(flags & kRar4Unicode))
            checksum.crc = Le(header, 16, 4);
        // Returned even without a CRC, so that the caller gets one result for each file header and
        // can stay in step with the entries.
        return checksum;
    }
    m_stopped = true;
    return std::nullopt;
}
