#pragma once
// A zip package as a stream of entries, in the central directory's order.
// Names: UTF-8 when the entry's flag says so, else the Info-ZIP Unicode Path
// when its CRC matches the stored name, else the ANSI code page (see
// DecodeEntryName). A name ending in "/" or "\" is a folder. Encrypted entries
// (ZipCrypto, AES) and methods no decoder reads are told on the entry, so that
// the caller can refuse the package before it writes anything.
#include <memory>
#include <string>

#include "archive/IArchiveReader.h"
#include "archive/ReadOnlyFile.h"
#include "archive/ZipCentralDirectory.h"
#include "archive/ZipEntryDecoder.h"

class ZipArchiveReader : public IArchiveReader {
public:
    explicit ZipArchiveReader(const std::string& path);

    // False when the file cannot be read or holds no zip end record (Error() says which).
    bool ok() const { return m_error.code == ArchiveErrorCode::kNone; }
    bool Next(ArchiveEntry& entry) override;
    long Read(char* out, size_t capacity) override;
    const ArchiveError& Error() const override { return m_error; }

private:
    bool OpenData();
    // For an LZMA or xz entry whose dictionary is over kMaxDictionaryBytes, the words for it.
    std::string DictionaryBeyondBound() const;
    void Fail(ArchiveErrorCode code, std::string message = {});

    ReadOnlyFile m_file;
    ZipCentralDirectory m_directory;
    ZipRecord m_record;
    bool m_haveEntry = false;
    std::unique_ptr<ZipEntryDecoder> m_decoder;
    ArchiveError m_error;
};
