#pragma once
// A package archive opened through minizip over file functions of our own.
// minizip finds the central directory, walks its records and checks each
// entry's local header; the entry's data is read here, with 64-bit sizes and
// offsets throughout.
//
// The zip64 values are taken from the record's extra field here as well: the
// minizip of this system leaves 0xFFFFFFFF in a size or offset whose real
// value stands in the zip64 extra field (on 64-bit Linux its test for the
// marker never matches), so a zip64 package would read as damaged.
#include <minizip/unzip.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct ZipEntry {
    std::string rawName;        // bytes as stored
    bool nameTooLong = false;   // longer than the name buffer: rawName is cut
    unsigned long flag = 0;     // general-purpose flag
    unsigned long method = 0;   // 0 stored, 8 deflated
    unsigned long dosDate = 0;  // DOS date (high half) and time (low half)
    uint32_t crc = 0;
    uint64_t compressedSize = 0;               // 64-bit, zip64 field applied
    uint64_t uncompressedSize = 0;             // 64-bit, zip64 field applied; a claim, not a fact
    std::optional<uint64_t> zip64LocalOffset;  // local header offset given by the zip64 field
};

class ZipArchiveFile {
public:
    // Names longer than this (259 bytes and a terminator) are reported as too long.
    static constexpr size_t kNameBufferBytes = 260;

    explicit ZipArchiveFile(const std::string& path);
    ~ZipArchiveFile();
    ZipArchiveFile(const ZipArchiveFile&) = delete;
    ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;

    // False when the file is missing or is no zip archive (minizip cannot open
    // an archive without entries either).
    bool ok() const { return m_zip != nullptr; }
    // The number of entries the central directory declares, or 0 when unreadable.
    uint64_t EntryCount() const;
    bool GoToFirst();
    bool GoToNext();
    // The current entry's record; false when it cannot be read.
    bool ReadEntry(ZipEntry& entry);
    // Checks the current entry's local header and gives the absolute position
    // of its data. False when the header is damaged. Pair with CloseData.
    bool OpenData(const ZipEntry& entry, uint64_t& dataStart);
    void CloseData();
    // Up to `size` bytes at absolute position `at`: the count read, 0 at or
    // past the end of the file, -1 on a read error.
    long ReadAt(uint64_t at, void* buffer, size_t size);

private:
    bool OpenCurrent();
    static voidpf OpenFile(voidpf opaque, const void* name, int mode);
    static uLong ReadFile(voidpf opaque, voidpf stream, void* buffer, uLong size);
    static uLong WriteFile(voidpf opaque, voidpf stream, const void* buffer, uLong size);
    static ZPOS64_T TellFile(voidpf opaque, voidpf stream);
    static long SeekFile(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int CloseFile(voidpf opaque, voidpf stream);
    static int FileError(voidpf opaque, voidpf stream);

    FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;  // every offset the archive names is checked against it
    // Added (modulo 2^64) to every absolute seek while an entry whose offset
    // minizip took as 0xFFFFFFFF is opened: it moves minizip's reads to the
    // real local header, which lies inside the file.
    uint64_t m_displacement = 0;
    bool m_dataOpen = false;
    unzFile m_zip = nullptr;
};
