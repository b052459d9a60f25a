/*
 * Splits the settings text into lines, changes or appends single "key = value" lines and joins the
 * result again. Save works in two stages: the edits are laid over the built-in defaults and
 * checked in memory, then the present file is read, edited and replaced atomically. Each stage
 * ends by testing `problems`, so a message the caller left in that list also stops the write.
 */
#include "platform/SettingsFileEditor.h"

#include "platform/AtomicFile.h"
#include "platform/ReadLocalFile.h"
#include "platform/Settings.h"

namespace platform {

namespace {

constexpr uint64_t kMaxSettingsFileBytes = uint64_t{1} << 20;

// "\r" counts as blank, so the empty line of a CRLF file yields no key and a key is never read
// with a "\r" on it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

SettingsFileEditor::SettingsFileEditor(std::string text) {
    if (text.empty()) return;
    // The final newline is kept as a flag, not as an empty last line: "a\nb\n" and "a\nb" both
    // give the lines "a" and "b", and Text() can restore either form.
    m_endsWithNewline = text.back() == '\n';
    if (m_endsWithNewline) text.pop_back();
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        m_lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

std::string SettingsFileEditor::KeyOf(const std::string& line) {
    size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin])) ++begin;
    if (begin == line.size() || line[begin] == '#') return {};
    // The first "=" ends the key, so a value may hold further ones: "  ca_file = /a=b" gives
    // "ca_file".
    size_t eq = line.find('=', begin);
    if (eq == std::string::npos) return {};
    size_t end = eq;
    while (end > begin && IsBlank(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

int SettingsFileEditor::LineOf(const std::string& key) const {
    for (size_t i = m_lines.size(); i > 0; --i)
        if (KeyOf(m_lines[i - 1]) == key) return static_cast<int>(i);
    return 0;
}

bool SettingsFileEditor::Set(const std::string& key, const std::string& value) {
    if (!Settings().Field(key)) return false;
    // The length 3 is needed: without it the string would end before the NUL and a NUL in `value`
    // would pass.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
    const int line = LineOf(key);
    if (line == 0) {
        m_lines.push_back(key + " = " + value);
        // Text() now also ends the line that was last before, so the new one cannot run into it.
        m_endsWithNewline = true;
        return true;
    }
    std::string& text = m_lines[static_cast<size_t>(line - 1)];
    // The key keeps its spelling and indentation; a "\r" of a CRLF file stays.
    const bool crlf = !text.empty() && text.back() == '\r';
    // LineOf found a key here, so an "=" exists. "  ca_file =/old\r" becomes "  ca_file = /new\r".
    text = text.substr(0, text.find('=')) + "= " + value + (crlf ? "\r" : "");
    return true;
}

std::string SettingsFileEditor::Text() const {
    std::string text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        text += m_lines[i];
        if (i + 1 < m_lines.size() || m_endsWithNewline) text += '\n';
    }
    return text;
}

bool SettingsFileEditor::Save(const std::filesystem::path& file, const std::map<std::string, std::string>& edits,
                              std::vector<std::string>& problems) {
    // Starting from the defaults means that a bad value already in the file cannot block an
    // unrelated edit.
    Settings checked = Settings::Defaults();
    for (const auto& [key, value] : edits) {
        std::string* field = checked.Field(key);
        if (!field) {
            problems.push_back("unknown setting " + key);
            continue;
        }
        *field = value;
        // CheckValues names a value's source in its messages, and these values have no file line
        // yet.
        checked.sources[key] = "new value";
    }
    checked.CheckValues();
    problems.insert(problems.end(), checked.problems.begin(), checked.problems.end());

    std::string bytes;
    LocalFileRead read = ReadLocalFile(file, kMaxSettingsFileBytes, bytes);
    if (read != LocalFileRead::kOk && read != LocalFileRead::kMissing)
        problems.push_back(file.string() + ": " + LocalFileReadCause(read) + "; nothing was written");
    if (!problems.empty()) return false;

    // For a missing file the editor starts from empty text and each edit is appended.
    SettingsFileEditor editor(std::move(bytes));
    for (const auto& [key, value] : edits)
        if (!editor.Set(key, value)) problems.push_back(key + ": the value does not fit on one line");
    if (!problems.empty()) return false;
    // Mode 0600 keeps the file to its owner, as it can hold the signing key.
    if (!WriteFileAtomically(file, editor.Text(), 0600)) {
        problems.push_back(file.string() + ": cannot be written");
        return false;
    }
    return true;
}

}  // namespace platform
