/*
 * Writes entries one after another into a new zip archive. AddFolder, AddFile and AddStream each
 * open an entry through Open, write its bytes and close it before they return, so entries do not
 * overlap. m_ok carries a failure forward: once it is false, Open refuses further entries, and
 * Close still ends the archive but reports false.
 */
#include "service/demo/ZipWriter.h"

#include <zip.h>

#include <vector>

namespace service {

namespace {
constexpr unsigned long kUtf8NameFlag = 0x800;
}

ZipWriter::ZipWriter(const std::filesystem::path& file) : m_zip(zipOpen64(file.c_str(), APPEND_STATUS_CREATE)) {}

ZipWriter::~ZipWriter() { Close(); }

bool ZipWriter::Open(std::string_view name, bool utf8Name, bool compress) {
    if (!m_zip || !m_ok) return false;
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2026;
    info.tmz_date.tm_mon = 11;  // December; minizip counts months from 0
    info.tmz_date.tm_mday = 1;
    info.tmz_date.tm_hour = 12;
    const std::string entry(name);
    // The negative window size asks zlib for raw deflate data without a zlib header, the form zip
    // entries hold.
    int rc = zipOpenNewFileInZip4_64(m_zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     compress ? Z_DEFLATED : 0, compress ? Z_DEFAULT_COMPRESSION : 0, 0,
                                     -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                     utf8Name ? kUtf8NameFlag : 0, 0);
    m_ok = rc == ZIP_OK;
    return m_ok;
}

bool ZipWriter::AddFolder(std::string_view name, bool utf8Name) {
    std::string entry(name);
    // "docs" becomes "docs/", "docs/" stays as it is, and an empty name becomes "/".
    if (entry.empty() || entry.back() != '/') entry += '/';
    if (!Open(entry, utf8Name, false)) return false;
    m_ok = zipCloseFileInZip(m_zip) == ZIP_OK;
    return m_ok;
}

bool ZipWriter::AddFile(std::string_view name, std::string_view bytes, bool utf8Name, bool compress) {
    if (!Open(name, utf8Name, compress)) return false;
    if (!bytes.empty())
        m_ok = zipWriteInFileInZip(m_zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    // The close call stands left of && so that it runs even after a failed write.
    m_ok = zipCloseFileInZip(m_zip) == ZIP_OK && m_ok;
    return m_ok;
}

bool ZipWriter::AddStream(std::string_view name, const std::function<size_t(char*, size_t)>& next, bool compress) {
    if (!Open(name, false, compress)) return false;
    std::vector<char> buffer(1 << 20);
    // A failed write ends the loop before next is asked for more.
    for (size_t n; m_ok && (n = next(buffer.data(), buffer.size())) > 0;)
        m_ok = zipWriteInFileInZip(m_zip, buffer.data(), static_cast<unsigned>(n)) == ZIP_OK;
    m_ok = zipCloseFileInZip(m_zip) == ZIP_OK && m_ok;
    return m_ok;
}

bool ZipWriter::Close() {
    if (!m_zip) return false;
    m_ok = zipClose(m_zip, nullptr) == ZIP_OK && m_ok;
    // With the handle cleared, a later Close, such as the destructor's, returns false without
    // closing twice.
    m_zip = nullptr;
    return m_ok;
}

}  // namespace service
