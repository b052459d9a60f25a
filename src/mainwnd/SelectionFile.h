#pragma once
// The main window's selection kept across runs: a small text file in the
// program's state folder. The first line marks the file as ours; each further
// line is one selected tool, "<toolInfoId>\t<name>", in selection order (the
// name, in UTF-8, only names a tool that has since left the catalogue).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SelectedTool {
    int32_t id = 0;
    std::string name;  // UTF-8; may be empty
    bool operator==(const SelectedTool&) const = default;
};

// The file's name in the state folder.
inline constexpr char kSelectionFileName[] = "selection";

// The tools kept in `file`, or none when it is missing, too large, not ours or
// damaged anywhere (a partly read selection is worse than none).
std::vector<SelectedTool> ReadSelectionFile(const std::filesystem::path& file);

// Replaces `file` with `tools` at once; false when it cannot be written.
bool WriteSelectionFile(const std::filesystem::path& file, const std::vector<SelectedTool>& tools);
