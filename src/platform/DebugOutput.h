#pragma once
// The debugger output: one line per call on standard error.
// Tests capture the lines with DebugOutputCapture.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `text` is in the ANSI code page; it is shown as UTF-8.
void OutputDebugStringA(std::string_view text);
void OutputDebugStringW(std::u16string_view text);

// While alive, collects every debug line (as UTF-8) in addition to printing it.
// Captures nest; the innermost one collects.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::vector<std::string> Lines() const;
    // True when some line contains `needle`.
    bool Contains(std::string_view needle) const;

private:
    friend void Collect(const std::string& line);
    DebugOutputCapture* m_outer;
    std::vector<std::string> m_lines;
};

}  // namespace platform
