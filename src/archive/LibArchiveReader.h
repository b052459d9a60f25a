#pragma once
// A 7z or RAR package as a stream of entries, read by libarchive with only
// the one format enabled that the file's first bytes named. Names come out as
// UTF-8 (7z and RAR 5 store Unicode; a RAR 4 name without its Unicode form is
// read as a zip name without the UTF-8 flag). Links, hard links and special
// files are entries of kind kOther: their content is never written.
#include <archive.h>

#include <string>

#include "archive/IArchiveReader.h"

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
    ArchiveError m_error;
};
