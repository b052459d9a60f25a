#pragma once
// A program the desktop tests run in the background (the X server, the
// window manager, the patch box): started with extra environment variables
// (an empty value removes the variable),
// asked to end with SIGTERM (SIGKILL after a grace period) when the object goes.
// With its own process group, the end reaches the programs it started too.
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `keepFd` stays open in the child (-1: none); output goes to `logFile`
    // when given. False when the program cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               int keepFd = -1, const std::string& logFile = {});
    // Before Start: the program leads a process group of its own.
    void SetOwnProcessGroup(bool own) { m_ownGroup = own; }
    // Whether any process of its group is left (with an own group; else whether it runs).
    bool AnyLeft();
    bool IsRunning();
    // Waits up to `ms` for the end; the exit code, or -1 (still running, or ended by a signal).
    int Wait(int ms);
    void Stop();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    pid_t m_group = -1;
    int m_status = -1;
    bool m_ownGroup = false;
};
