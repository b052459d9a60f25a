#include "mainwnd/SelectionFile.h"

#include <charconv>
#include <set>

#include "platform/AtomicFile.h"
#include "platform/ReadLocalFile.h"

namespace {

constexpr char kHeader[] = "kzdnfbox selection 1";
// Far more than any selection; a larger file is not ours.
constexpr std::uintmax_t kMaxBytes = 256 * 1024;

// A read error (EIO) is a refused file too, never an exception out of a slot.
bool ReadBounded(const std::filesystem::path& file, std::string& text) {
    return platform::ReadLocalFile(file, kMaxBytes, text) == platform::LocalFileRead::kOk;
}

// "<id>\t<name>" with a positive decimal id; false on anything else.
bool ParseLine(const std::string& line, SelectedTool& tool) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) return false;
    const char* end = line.data() + tab;
    // A number too large for int32_t sets ec, and "12x" before the tab stops short of end; both
    // are refused.
    auto [stop, ec] = std::from_chars(line.data(), end, tool.id);
    if (ec != std::errc() || stop != end || tool.id <= 0) return false;
    tool.name = line.substr(tab + 1);
    return tool.name.find('\0') == std::string::npos;
}

}  // namespace

std::vector<SelectedTool> ReadSelectionFile(const std::filesystem::path& file) {
    std::string text;
    if (!ReadBounded(file, text)) return {};
    std::vector<SelectedTool> tools;
    std::set<int32_t> seen;
    size_t pos = 0;
    bool header = true;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) return {};  // cut short: every line ends
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        if (header) {
            if (line != kHeader) return {};
            header = false;
            continue;
        }
        SelectedTool tool;
        // insert() reports false for an id seen before, so a repeated tool also rejects the file.
        if (!ParseLine(line, tool) || !seen.insert(tool.id).second) return {};
        tools.push_back(std::move(tool));
    }
    return tools;
}

// Ids must be positive and distinct, because the reader refuses the whole file otherwise.
bool WriteSelectionFile(const std::filesystem::path& file, const std::vector<SelectedTool>& tools) {
    std::string text = std::string(kHeader) + "\n";
    for (const SelectedTool& tool : tools) {
        std::string name = tool.name;
        // A line break would split the entry and a zero byte would make the reader refuse the
        // file. Bytes of multi-byte UTF-8 characters are all above 127, so this replacement cannot
        // damage them.
        for (char& c : name)
            if (c == '\n' || c == '\t' || c == '\r' || c == '\0') c = ' ';
        text += std::to_string(tool.id) + "\t" + name + "\n";
    }
    return platform::WriteFileAtomically(file, text);
}
