#pragma once
// A zip package as a stream of entries in the order of its local headers,
// from the first byte on, without its central directory: for reading a
// package while it downloads. It stops at the first signature that is not a
// local header's (the central directory). Only entries whose local header
// carries the sizes can be followed: an entry whose sizes follow its data
// (flag bit 3) fails the reader. Entries are told as ZipArchiveReader tells
// them (names, encryption, methods, dictionaries beyond the bound), so that
// the same package policy can judge them; the central directory has the
// last word later.
#include <cstdint>
#include <memory>

#include "archive/IArchiveReader.h"
#include "archive/IByteSource.h"
#include "archive/ZipCentralDirectory.h"
#include "archive/ZipEntryDecoder.h"

class ZipLocalReader : public IArchiveReader {
public:
    explicit ZipLocalReader(const IByteSource& source);

    bool Next(ArchiveEntry& entry) override;
    long Read(char* out, size_t capacity) override;
    const ArchiveError& Error() const override { return m_error; }
    // The current entry's local header, its localOffset from the start of the source.
    const ZipRecord& Record() const { return m_record; }

private:
    bool ReadHeader();
    void Fail(ArchiveErrorCode code, std::string message = {});

    const IByteSource& m_source;
    uint64_t m_next = 0;  // the next local header
    ZipRecord m_record;
    uint64_t m_dataStart = 0;
    bool m_haveEntry = false;
    std::unique_ptr<ZipEntryDecoder> m_decoder;
    ArchiveError m_error;
};
