#include "archive/LibArchiveReader.h"

#include <archive_entry.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "archive/DecodeEntryName.h"
#include "archive/ScopedUtf8Locale.h"
#include "platform/TextCodec.h"

namespace {

constexpr size_t kBlockBytes = 128 * 1024;

// The system's own errors; libarchive's for a broken archive are others.
bool IsFileError(int code) {
    return code == EIO || code == ENOENT || code == EACCES || code == EISDIR;
}

bool Contains(const char* text, const char* part) {
    return text && std::strstr(text, part) != nullptr;
}

ArchiveEntry::Kind KindOf(struct archive_entry* entry) {
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        return ArchiveEntry::Kind::kOther;
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
            return ArchiveEntry::Kind::kFile;
        case AE_IFDIR:
            return ArchiveEntry::Kind::kFolder;
        default:
            return ArchiveEntry::Kind::kOther;
    }
}

}  // namespace

LibArchiveReader::LibArchiveReader(const std::string& path, LibArchiveFormat format) {
    ScopedUtf8Locale utf8;
    m_archive = archive_read_new();
    if (!m_archive) {
        m_error = {ArchiveErrorCode::kReadFailed, "out of memory"};
        return;
    }
    if (format == LibArchiveFormat::k7z) {
        archive_read_support_format_7zip(m_archive);
    } else {
        archive_read_support_format_rar(m_archive);
        archive_read_support_format_rar5(m_archive);
        m_checksums = std::make_unique<RarFileChecksums>(path);
    }
    if (archive_read_open_filename(m_archive, path.c_str(), kBlockBytes) != ARCHIVE_OK)
        FailFromLibrary();
}

LibArchiveReader::~LibArchiveReader() {
    if (m_archive) archive_read_free(m_archive);
}

void LibArchiveReader::FailFromLibrary() {
    if (m_error.code != ArchiveErrorCode::kNone) return;
    const char* said = archive_error_string(m_archive);
    std::string message = said ? said : "unknown failure";
    // libarchive tells these apart only in its words.
    if (Contains(said, "ncrypt") || Contains(said, "assphrase"))
        m_error = {ArchiveErrorCode::kEncrypted, message};
    else if (Contains(said, "nsupported") || Contains(said, "not supported") ||
             Contains(said, "codec"))
        m_error = {ArchiveErrorCode::kUnsupportedMethod, message};
    else if (IsFileError(archive_errno(m_archive)))
        m_error = {ArchiveErrorCode::kReadFailed, message};
    else
        m_error = {ArchiveErrorCode::kDamaged, message};
}

bool LibArchiveReader::Next(ArchiveEntry& entry) {
    m_haveEntry = false;
    if (!ok()) return false;
    ScopedUtf8Locale utf8;
    struct archive_entry* header = nullptr;
    const int rc = archive_read_next_header(m_archive, &header);
    if (rc == ARCHIVE_EOF) return false;
    if (rc != ARCHIVE_OK) {  // a warning too: a name that did not convert is a name we cannot trust
        FailFromLibrary();
        return false;
    }
    m_haveEntry = true;
    const char* name = archive_entry_pathname(header);
    const std::string bytes = name ? name : "";
    // The header walked here must be the one libarchive gives, or no check is made.
    m_expectedCrc.reset();
    if (m_checksums) {
        const std::optional<RarFileChecksum> walked = m_checksums->Next();
        if (walked && walked->name == bytes) m_expectedCrc = walked->crc;
    }
    m_crc = 0;
    entry = ArchiveEntry{};
    entry.name = DecodeEntryName(bytes, platform::IsValidUtf8(bytes));
    entry.kind = KindOf(header);
    if (archive_entry_size_is_set(header) && archive_entry_size(header) >= 0)
        entry.size = static_cast<uint64_t>(archive_entry_size(header));
    if (archive_entry_mtime_is_set(header)) entry.modified = archive_entry_mtime(header);
    entry.encrypted = archive_entry_is_encrypted(header) != 0;
    return true;
}

long LibArchiveReader::Read(char* out, size_t capacity) {
    if (!ok() || !m_haveEntry) return -1;
    ScopedUtf8Locale utf8;
    const la_ssize_t got = archive_read_data(m_archive, out, capacity);
    if (got < 0) {
        FailFromLibrary();
        return -1;
    }
    if (got > 0 && m_expectedCrc)
        m_crc = static_cast<uint32_t>(
            crc32(m_crc, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(got)));
    if (got == 0 && m_expectedCrc && m_crc != *m_expectedCrc) {
        m_error = {ArchiveErrorCode::kDamaged, "the content does not match its CRC"};
        return -1;
    }
    return static_cast<long>(got);
}
