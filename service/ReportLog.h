#pragma once
// The append-only log of accepted reports. One record per report:
//
//   KZREPORT <unix-seconds> <header-count> <body-length>\n
//   <name>: <value>\n            (header-count lines, as received)
//   <body-length raw bytes>\n
//
// The body is copied byte for byte, so it may hold TABs, newlines or any bytes;
// its length prefix tells where it ends. Records are appended with one write each.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct RecordedReport {
    std::int64_t time = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header called `name` (letter case ignored); empty when absent.
    std::string Header(std::string_view name) const;
};

class ReportLog {
public:
    explicit ReportLog(std::filesystem::path file);
    // Appends one record; false when the file cannot be written.
    bool Append(const RecordedReport& report);
    const std::filesystem::path& file() const { return m_file; }

    // Every complete record of `file`, in order. A missing file gives none; a record
    // cut short or malformed ends the reading (`intact` tells whether that happened).
    static std::vector<RecordedReport> ReadAll(const std::filesystem::path& file, bool* intact = nullptr);
    // The bytes of one record as Append writes them.
    static std::string Serialize(const RecordedReport& report);

private:
    std::filesystem::path m_file;
    std::mutex m_mutex;
};

}  // namespace service
