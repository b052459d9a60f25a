#pragma once
// The data of one archive entry, read piece by piece: stored bytes copied,
// deflated bytes inflated, never more compressed bytes than the entry's
// record names. The CRC of what came out is kept for the check at the end.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "download/ZipArchiveFile.h"

class ZipEntryReader {
public:
    // `dataStart` as ZipArchiveFile::OpenData gave it.
    ZipEntryReader(ZipArchiveFile& archive, const ZipEntry& entry, uint64_t dataStart);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // The next piece of the entry's content into `out`: its size, 0 at the
    // end, -1 when the data is damaged (a broken stream, a cut archive, an
    // unknown method or an encrypted entry).
    long Read(char* out, size_t capacity);
    // After Read gave 0: the content's CRC is the entry's.
    bool CrcMatches() const { return m_crc == m_entry.crc; }

private:
    long ReadStored(char* out, size_t capacity);
    long ReadDeflated(char* out, size_t capacity);
    bool FillInput();

    ZipArchiveFile& m_archive;
    const ZipEntry& m_entry;
    uint64_t m_next;            // absolute position of the next compressed byte
    uint64_t m_compressedLeft;  // compressed bytes not yet read
    std::vector<unsigned char> m_input;
    z_stream m_stream{};
    bool m_inflating = false;
    bool m_ended = false;
    uint32_t m_crc = 0;
};
