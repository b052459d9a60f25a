#pragma once
// The debugger output: one line per call. Every line goes to the log file
// (DebugLogFile(), bounded, with one older file beside it); it goes to standard
// error as well only when asked: --verbose, or KZDNFBOX_DEBUG=1 in the environment.
// Tests capture the lines with DebugOutputCapture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// `text` is in the ANSI code page; it is shown as UTF-8.
void OutputDebugStringA(std::string_view text);
// `text` is UTF-8 already (an answer as the service sent it): logged as it is,
// whatever the ANSI code page, with bytes that are not UTF-8 replaced.
void OutputDebugStringUtf8(std::string_view text);
void OutputDebugStringW(std::u16string_view text);

// $XDG_STATE_HOME/kzdnfbox/kzdnfbox.log (else ~/.local/state/...), and its bound.
std::filesystem::path DebugLogFile();
constexpr uint64_t kDebugLogBytes = 4ull << 20;

// Whether the lines also go to stderr: at start, KZDNFBOX_DEBUG=1.
bool DebugEcho();
void SetDebugEcho(bool on);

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
