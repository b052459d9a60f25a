/*
 * Writes reports to a log file as self-delimiting records and reads them back. Serialize fixes the
 * byte layout, Append adds such a record under a lock, and ReadAll parses the same layout by line
 * for the head and headers and by length for the body. A change to the layout has to be made on
 * both the writing and the reading side.
 */
#include "service/ReportLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace service {

namespace {

constexpr std::string_view kMagic = "KZREPORT ";

// Reads one "\n"-terminated line starting at `pos`; false when there is no full line.
bool ReadLine(const std::string& data, size_t& pos, std::string_view& line) {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) return false;
    line = std::string_view(data).substr(pos, end - pos);
    pos = end + 1;
    return true;
}

bool ParseRecordHead(std::string_view line, RecordedReport& report, size_t& headerCount, size_t& bodyLength) {
    if (line.substr(0, kMagic.size()) != kMagic) return false;
    std::istringstream fields{std::string(line.substr(kMagic.size()))};
    long long time = 0;
    long long headers = -1;
    long long length = -1;
    // Negative counts are refused here, because the casts below would turn them into huge sizes.
    if (!(fields >> time >> headers >> length) || headers < 0 || length < 0) return false;
    report.time = time;
    headerCount = static_cast<size_t>(headers);
    bodyLength = static_cast<size_t>(length);
    return true;
}

}  // namespace

std::string RecordedReport::Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), key.size()) == 0) return value;
    return {};
}

ReportLog::ReportLog(std::filesystem::path file) : m_file(std::move(file)) {}

// Time 5, header "a: b" and body "hi" give "KZREPORT 5 1 2\na: b\nhi\n". Names must not contain ":
// ", and neither names nor values a newline, or ReadAll would split them elsewhere.
std::string ReportLog::Serialize(const RecordedReport& report) {
    std::string record(kMagic);
    record += std::to_string(report.time) + " " + std::to_string(report.headers.size()) + " " +
              std::to_string(report.body.size()) + "\n";
    for (const auto& [name, value] : report.headers) record += name + ": " + value + "\n";
    record += report.body;
    record += '\n';
    return record;
}

bool ReportLog::Append(const RecordedReport& report) {
    const std::string record = Serialize(report);
    std::lock_guard lock(m_mutex);
    int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < record.size()) {
        // A write may take part of the record; the loop goes on from the first byte not yet
        // written, and an interrupted call is repeated.
        ssize_t n = ::write(fd, record.data() + written, record.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    bool ok = ::close(fd) == 0 && written == record.size();
    return ok;
}

std::vector<RecordedReport> ReportLog::ReadAll(const std::filesystem::path& file, bool* intact) {
    std::vector<RecordedReport> reports;
    if (intact) *intact = true;
    std::ifstream in(file, std::ios::binary);
    if (!in) return reports;
    std::ostringstream content;
    content << in.rdbuf();
    const std::string data = content.str();
    size_t pos = 0;
    while (pos < data.size()) {
        RecordedReport report;
        std::string_view line;
        size_t headerCount = 0, bodyLength = 0;
        bool ok = ReadLine(data, pos, line) && ParseRecordHead(line, report, headerCount, bodyLength);
        // A head that promises more headers than the file has ends at the first missing line.
        for (size_t i = 0; ok && i < headerCount; ++i) {
            ok = ReadLine(data, pos, line);
            size_t colon = line.find(": ");
            ok = ok && colon != std::string_view::npos;
            if (ok) report.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        }
        // The comparison is strict because a newline must follow the body: with "hi\n" left, 2 < 3
        // holds. It also keeps the index inside `data`.
        ok = ok && bodyLength < data.size() - pos && data[pos + bodyLength] == '\n';
        if (!ok) {
            if (intact) *intact = false;
            break;
        }
        report.body = data.substr(pos, bodyLength);
        pos += bodyLength + 1;
        reports.push_back(std::move(report));
    }
    return reports;
}

}  // namespace service
