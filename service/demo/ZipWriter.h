#pragma once
// Writes a zip archive with minizip. Entry names are bytes as given; `utf8Name`
// sets the general purpose flag bit 11 that marks them as UTF-8. Every entry
// carries one fixed time stamp so that generated archives are reproducible.
#include <functional>
#include <filesystem>
#include <string>
#include <string_view>

namespace service {

class ZipWriter {
public:
    explicit ZipWriter(const std::filesystem::path& file);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool ok() const { return m_zip != nullptr && m_ok; }
    // A folder entry ("name/").
    bool AddFolder(std::string_view name, bool utf8Name = false);
    // A file entry; `compress` false stores the bytes as they are.
    bool AddFile(std::string_view name, std::string_view bytes, bool utf8Name = false, bool compress = true);
    // A file entry whose bytes come from `next`, which fills a buffer and returns
    // how many bytes it wrote (0 at the end). For entries too big to hold at once.
    bool AddStream(std::string_view name, const std::function<size_t(char*, size_t)>& next, bool compress);
    // Writes the central directory; false when any step failed.
    bool Close();

private:
    bool Open(std::string_view name, bool utf8Name, bool compress);

    void* m_zip = nullptr;
    bool m_ok = true;
};

}  // namespace service
