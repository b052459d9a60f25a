/*
 * Keeps a running byte count for the icon folder and reads the directory only when that count is
 * unknown or above the limit. A reading replaces the count with the sizes found, then removes
 * files by age of showing, passing over the names to keep.
 */
#include "env/CIconFolder.h"

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct HeldFile {
    fs::path path;
    fs::file_time_type shown;
    uint64_t bytes = 0;
};

bool IsPartial(const fs::path& file) { return file.extension() == ".part"; }

std::vector<HeldFile> ReadFolder(const fs::path& folder, uint64_t& total) {
    std::vector<HeldFile> files;
    total = 0;
    std::error_code ec;
    // A folder that cannot be opened yields no files and a total of 0; an error midway ends the
    // walk with what was gathered so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || IsPartial(it->path())) continue;
        HeldFile held{it->path(), it->last_write_time(fileError), it->file_size(fileError)};
        if (fileError) continue;
        total += held.bytes;
        files.push_back(std::move(held));
    }
    return files;
}

}  // namespace

void CIconFolder::Touch(const fs::path& file) {
    std::error_code ec;
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
}

void CIconFolder::Added(const fs::path& folder, const fs::path& file, const std::set<std::string>& keep) {
    std::error_code ec;
    const uintmax_t bytes = fs::file_size(file, ec);
    if (m_heldBytes && !ec) *m_heldBytes += bytes;
    // The first call always reads the folder, which already includes the new file.
    if (!m_heldBytes || *m_heldBytes > m_limitBytes) DropPastLimit(folder, keep);
}

void CIconFolder::DropPastLimit(const fs::path& folder, const std::set<std::string>& keep) {
    uint64_t total = 0;
    std::vector<HeldFile> files = ReadFolder(folder, total);
    m_heldBytes = total;
    if (total <= m_limitBytes) return;
    // With a limit of 1000 the target is 900: from 1050, dropping files of 100 and 60 bytes leaves
    // 890 and the loop stops.
    const uint64_t target = m_limitBytes - m_limitBytes / 10;
    std::sort(files.begin(), files.end(), [](const HeldFile& a, const HeldFile& b) { return a.shown < b.shown; });
    for (const HeldFile& held : files) {
        if (total <= target) break;
        if (keep.count(held.path.filename().string())) continue;
        std::error_code ec;
        // Only a removal that succeeded lowers the total. If kept files hold it above the limit,
        // the next Added reads the folder again.
        if (fs::remove(held.path, ec)) total -= held.bytes;
    }
    m_heldBytes = total;
}
