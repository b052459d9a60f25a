#pragma once
// A server program of the system (nginx, tinyproxy) run by a test in the
// foreground on a loopback port, with its configuration and logs in a folder
// of its own; ended (SIGTERM, then SIGKILL) and waited for when destroyed.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A port of 127.0.0.1 nothing listens on at the moment of asking.
int FreeLoopbackPort();

class LoopbackDaemon {
public:
    LoopbackDaemon() = default;
    ~LoopbackDaemon();
    LoopbackDaemon(const LoopbackDaemon&) = delete;
    LoopbackDaemon& operator=(const LoopbackDaemon&) = delete;

    // Starts `program` with `args` (output to `logFile`) and waits up to 10 s
    // for `port` to accept; false with error() when it did not.
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& args, int port,
               const std::filesystem::path& logFile);
    void Stop();
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_error;
};

}  // namespace testsupport
