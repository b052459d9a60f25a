#pragma once
// Changes a few values of the settings file the player also edits by hand: every
// other line (comments, blank lines, unknown keys, bad lines) stays as it is and
// where it is. A key is changed on the last line that sets it, as that is the
// line the reader keeps; a key the file lacks gets a line at its end.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform {

class SettingsFileEditor {
public:
    explicit SettingsFileEditor(std::string text = {});

    // False, changing nothing, for a key Settings does not know or a value
    // the file cannot hold on one line (a line break or a NUL).
    bool Set(const std::string& key, const std::string& value);
    std::string Text() const;
    // The line (from 1) that now sets `key`; 0 when none does.
    int LineOf(const std::string& key) const;

    // Checks `edits` with the settings' own checks and writes them into `file`
    // atomically. A missing file is made. Nothing is written when a value is
    // refused or the file cannot be read: `problems` then names each cause.
    static bool Save(const std::filesystem::path& file, const std::map<std::string, std::string>& edits,
                     std::vector<std::string>& problems);

private:
    // The key a line sets, or empty for any other line.
    static std::string KeyOf(const std::string& line);

    std::vector<std::string> m_lines;  // without their "\n"
    bool m_endsWithNewline = true;
};

}  // namespace platform
