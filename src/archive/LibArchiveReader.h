#pragma once
// A 7z or RAR package as a stream of entries, read by libarchive with only
// the one format enabled that the file's first bytes named. Names come out as
// UTF-8 (7z and RAR 5 store Unicode; a RAR 4 name without its Unicode form is
// read as a zip name without the UTF-8 flag). Links, hard links and special
// files are entries of kind kOther: their content is never written. A RAR
// file's content is checked against the CRC of its header here, since
// libarchive does not check it for stored files.
#include <archive.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/IArchiveReader.h"
#include "archive/RarFileChecksums.h"

enum class LibArchiveFormat { k7z, kRar };

class LibArchiveReader : public IArchiveReader {
public:
    LibArchiveReader(const std::string& path, LibArchiveFormat format);
    ~LibArchiveReader() override;
    LibArchiveReader(const LibArchiveReader&) = delete;
    LibArchiveReader& operator=(const LibArchiveReader&) = delete;

    bool ok() const { return m_error.code == ArchiveErrorCode::kNone; }
    bool Next(ArchiveEntry& entry) override;
    long Read(char* out, size_t capacity) override;
    const ArchiveError& Error() const override { return m_error; }

private:
    void FailFromLibrary();

    struct archive* m_archive = nullptr;
    bool m_haveEntry = false;
    std::unique_ptr<RarFileChecksums> m_checksums;  // RAR only
    std::optional<uint32_t> m_expectedCrc;
    uint32_t m_crc = 0;
    ArchiveError m_error;
};
