#pragma once
// The central directory of a zip archive, read record by record: the end
// record (zip64 or not, after any bytes before the archive such as a
// self-extractor's stub), then each record with its zip64 values and its
// Info-ZIP Unicode Path. Every offset and size is checked against the file
// before it is used, and no sum of them can overflow.
//
// Sizes the central directory leaves at 0xFFFFFFFF without a zip64 value are
// taken from the entry's local header, which then carries the real ones.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/ReadOnlyFile.h"

struct ZipRecord {
    std::string rawName;       // bytes as stored, cut at kMaxNameBytes
    bool nameTooLong = false;  // longer than kMaxNameBytes
    std::string unicodePath;   // UTF-8 name from the 0x7075 field whose CRC matches the name
    uint16_t flag = 0;         // general-purpose flag
    uint16_t method = 0;
    uint32_t dosDateTime = 0;  // DOS date (high half) and time (low half)
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;  // a claim, not a fact
    uint64_t localOffset = 0;       // from the start of the file

    static constexpr uint16_t kEncryptedFlag = 0x1;
    static constexpr uint16_t kUtf8NameFlag = 0x800;
};

class ZipCentralDirectory {
public:
    // Names longer than this (259 bytes, as a 260-byte buffer with its terminator holds) are too
    // long.
    static constexpr size_t kMaxNameBytes = 259;

    explicit ZipCentralDirectory(const ReadOnlyFile& file);

    // False when no end record was found or it points outside the file.
    bool ok() const { return m_ok; }
    uint64_t EntryCount() const { return m_count; }
    // The next record; false after the last one, or when a record is damaged (Failed()).
    bool Next(ZipRecord& record);
    bool Failed() const { return m_failed; }
    // Where the entry's data starts, checked against its local header and the
    // file's size; nothing when the header or the data lies outside the file.
    std::optional<uint64_t> DataStart(const ZipRecord& record) const;

private:
    bool ReadEnd();
    bool ReadZip64End(uint64_t endAt);
    bool TakeLocalSizes(ZipRecord& record) const;

    const ReadOnlyFile& m_file;
    bool m_ok = false;
    bool m_failed = false;
    uint64_t m_count = 0;
    uint64_t m_taken = 0;
    uint64_t m_next = 0;  // the next record's position
    uint64_t m_base = 0;  // bytes before the archive proper
};
