/*
 * Joins the central directory, which supplies the records, to a decoder for the current record's
 * data. Next moves to a record and drops the old decoder; the first Read after it opens the data,
 * so skipped entries are never decoded. The first failure is kept and ends both Next and Read for
 * good.
 */
#include "archive/ZipArchiveReader.h"

#include "archive/ZipMethodName.h"
#include "archive/ZipRecordEntry.h"

// The directory reads through `m_file`, which must therefore stay declared before it.
ZipArchiveReader::ZipArchiveReader(const std::string& path) : m_file(path), m_directory(m_file) {
    if (!m_file.ok())
        Fail(ArchiveErrorCode::kReadFailed, "cannot open the archive");
    else if (!m_directory.ok())
        Fail(ArchiveErrorCode::kDamaged, "no zip end record");
}

void ZipArchiveReader::Fail(ArchiveErrorCode code, std::string message) {
    if (m_error.code == ArchiveErrorCode::kNone) m_error = ArchiveError{code, std::move(message)};
}

bool ZipArchiveReader::Next(ArchiveEntry& entry) {
    m_decoder.reset();
    m_haveEntry = false;
    if (!ok()) return false;
    if (!m_directory.Next(m_record)) {
        // The directory returns false both at its end and on damage; only damage becomes an error.
        if (m_directory.Failed())
            Fail(ArchiveErrorCode::kDamaged, "a damaged central directory record");
        return false;
    }
    m_haveEntry = true;
    entry = EntryOfZipRecord(m_record);
    if (entry.unreadableMethod.empty()) entry.unreadableMethod = DictionaryBeyondBound();
    return true;
}

std::string ZipArchiveReader::DictionaryBeyondBound() const {
    const std::optional<uint64_t> start = m_directory.DataStart(m_record);
    // A missing start is passed over here, so listing goes on; OpenData reports it if the entry is
    // read.
    if (!start) return {};
    return ZipDictionaryBeyondBound(m_record, m_file, *start);
}

bool ZipArchiveReader::OpenData() {
    // Repeats what Next told on the entry, for a caller that reads it all the same.
    if (IsEncryptedZipRecord(m_record)) {
        Fail(ArchiveErrorCode::kEncrypted);
        return false;
    }
    if (!IsReadableZipMethod(m_record.method)) {
        Fail(ArchiveErrorCode::kUnsupportedMethod, ZipMethodName(m_record.method));
        return false;
    }
    if (std::string beyond = DictionaryBeyondBound(); !beyond.empty()) {
        Fail(ArchiveErrorCode::kUnsupportedMethod, beyond);
        return false;
    }
    const std::optional<uint64_t> start = m_directory.DataStart(m_record);
    if (!start) {
        Fail(ArchiveErrorCode::kDamaged, "a local header outside the file");
        return false;
    }
    m_decoder = std::make_unique<ZipEntryDecoder>(m_file, m_record, *start);
    return true;
}

long ZipArchiveReader::Read(char* out, size_t capacity) {
    if (!ok() || !m_haveEntry) return -1;
    if (!m_decoder && !OpenData()) return -1;
    const long got = m_decoder->Read(out, capacity);
    if (got < 0) Fail(ArchiveErrorCode::kDamaged, "damaged entry data");
    return got;
}
