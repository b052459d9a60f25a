#pragma once
// Matches a search text against tool names (UTF-8). The program sends the text
// either as UTF-8 or in its ANSI code page (CP936 on a Chinese system), so a text
// that does not match as UTF-8 is tried again read as CP936.
#include <string>
#include <string_view>
#include <vector>

namespace service {

class ToolNameMatcher {
public:
    explicit ToolNameMatcher(std::string_view searchText);
    // True when `toolName` contains the search text in one of its readings.
    // An empty search text matches every name.
    bool Matches(std::string_view toolName) const;

private:
    std::vector<std::string> m_readings;
};

}  // namespace service
