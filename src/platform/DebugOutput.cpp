#include "platform/DebugOutput.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/CDebugLog.h"
#include "platform/ProgramDir.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {
std::mutex g_lock;
DebugOutputCapture* g_capture = nullptr;

bool EchoAsked() {
    const char* value = std::getenv("KZDNFBOX_DEBUG");
    return value && std::strcmp(value, "1") == 0;
}

std::atomic<bool>& Echo() {
    // The environment is read once, at the first call; after that only SetDebugEcho changes the
    // flag.
    static std::atomic<bool> echo(EchoAsked());
    return echo;
}

// Never destroyed: lines may come from other objects' destructors at exit.
CDebugLog& Log() {
    static CDebugLog* log = new CDebugLog(DebugLogFile(), kDebugLogBytes);
    return *log;
}

// "2026-12-15 23:40:01 kzdnfbox-cli[4242]: " before each line of the log, as
// the window and the command-line program share it.
std::string LogPrefix() {
    char when[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(when) + " " + program_invocation_short_name + "[" + std::to_string(getpid()) + "]: ";
}
}  // namespace

std::filesystem::path DebugLogFile() { return StateHome() / "kzdnfbox" / "kzdnfbox.log"; }

bool DebugEcho() { return Echo().load(); }

void SetDebugEcho(bool on) { Echo().store(on); }

void Collect(const std::string& line) {
    // The log is written before g_lock is taken, so its order may differ from that of the captures
    // when threads compete. The prefix goes to the log alone.
    Log().Write(LogPrefix() + line);
    std::lock_guard<std::mutex> guard(g_lock);
    if (DebugEcho()) std::fprintf(stderr, "%s\n", line.c_str());
    if (g_capture) g_capture->m_lines.push_back(line);
}

void OutputDebugStringA(std::string_view text) {
    Collect(WideToUtf8(AnsiToWide(text)));
}

void OutputDebugStringUtf8(std::string_view text) {
    Collect(WideToUtf8(Utf8ToWide(text)));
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
    // The copy is made under the lock, so a caller can walk it while other threads add lines.
    std::lock_guard<std::mutex> guard(g_lock);
    return m_lines;
}

bool DebugOutputCapture::Contains(std::string_view needle) const {
    for (const auto& line : Lines())
        if (line.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace platform
