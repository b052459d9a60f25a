#pragma once
// The content of one zip entry, decoded by libarchive: it is handed a local
// header made here from the central directory's facts (method, CRC, sizes,
// method flags) followed by exactly the entry's compressed bytes, so that it
// decodes every method it knows (stored, Deflate, bzip2, LZMA, xz, zstd,
// PPMd) and checks the CRC, while what the entry is called and where its
// bytes lie stay the central directory's word. The bytes may come from a
// file that is still growing (the source then waits for them).
#include <archive.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/IByteSource.h"
#include "archive/ZipCentralDirectory.h"

class ZipEntryDecoder {
public:
    ZipEntryDecoder(const IByteSource& source, const ZipRecord& record, uint64_t dataStart);
    ~ZipEntryDecoder();
    ZipEntryDecoder(const ZipEntryDecoder&) = delete;
    ZipEntryDecoder& operator=(const ZipEntryDecoder&) = delete;

    // The next piece of content: its size, 0 at the end (the CRC matched),
    // -1 when the data is damaged or cut.
    long Read(char* out, size_t capacity);

private:
    static la_ssize_t Feed(struct archive* archive, void* self, const void** buffer);

    const IByteSource& m_source;
    std::string m_header;
    bool m_headerGiven = false;
    uint64_t m_next;  // the next compressed byte
    uint64_t m_left;  // compressed bytes not yet handed over
    std::vector<char> m_input;
    struct archive* m_archive = nullptr;
    bool m_failed = false;
    bool m_ended = false;
    const uint32_t m_expectedCrc;
    const uint64_t m_expectedSize;
    const bool m_ownCheck;  // zstd: the content's CRC is also counted here
    uint32_t m_crc = 0;
    uint64_t m_produced = 0;
};
