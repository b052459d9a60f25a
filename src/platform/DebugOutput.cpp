#include "platform/DebugOutput.h"

#include <cstdio>
#include <mutex>

#include "platform/TextCodec.h"

namespace platform {

namespace {
std::mutex g_lock;
DebugOutputCapture* g_capture = nullptr;
}  // namespace

void Collect(const std::string& line) {
    std::lock_guard<std::mutex> guard(g_lock);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (g_capture) g_capture->m_lines.push_back(line);
}

void OutputDebugStringA(std::string_view text) {
    Collect(WideToUtf8(AnsiToWide(text)));
}

void OutputDebugStringW(std::u16string_view text) {
    Collect(WideToUtf8(text));
}

DebugOutputCapture::DebugOutputCapture() {
    std::lock_guard<std::mutex> guard(g_lock);
    m_outer = g_capture;
    g_capture = this;
}

DebugOutputCapture::~DebugOutputCapture() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_capture = m_outer;
}

std::vector<std::string> DebugOutputCapture::Lines() const {
    std::lock_guard<std::mutex> guard(g_lock);
    return m_lines;
}

bool DebugOutputCapture::Contains(std::string_view needle) const {
    for (const auto& line : Lines())
        if (line.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace platform
