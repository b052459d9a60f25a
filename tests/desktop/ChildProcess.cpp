/*
 * Starts a program with posix_spawnp and follows it by polling waitpid. IsRunning() is the one
 * place that reaps the child: it keeps the status for Wait() and sets m_pid to -1. m_group
 * outlives that, so AnyLeft() and Stop() still reach programs whose group leader has already
 * ended.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         int keepFd, const std::string& logFile) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Inherited entries that `env` also names are left out, so a name never appears twice.
        // With {"HOME", "/tmp/t"} the inherited HOME goes and HOME=/tmp/t is added below; with an
        // empty value nothing is added and the child has no HOME.
        if (!env.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    for (const auto& [key, value] : env)
        if (!value.empty()) envText.push_back(key + "=" + value);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The pointers are taken only now that envText is complete: a later push_back could move the
    // strings.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!logFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Has to follow the open, since stderr becomes a copy of whatever descriptor 1 is by then.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (keepFd >= 0) {
        // dup2 onto itself clears close-on-exec for the child only.
        posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (m_ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means the child's own pid becomes the group id, which is why m_group takes m_pid
        // below.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    int rc = posix_spawnp(&m_pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) m_pid = -1;
    m_group = rc == 0 && m_ownGroup ? m_pid : -1;
    return rc == 0;
}

bool ChildProcess::IsRunning() {
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0) return true;
    // When waitpid fails, -1 is stored, which WIFEXITED does not take for a normal exit, so Wait()
    // returns -1. Later calls return early and leave the status as it is.
    m_status = r == m_pid ? status : -1;
    m_pid = -1;
    return false;
}

int ChildProcess::Wait(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

bool ChildProcess::AnyLeft() {
    // Signal 0 only tests whether the group exists. A leader that has ended but is not reaped
    // still counts as a member.
    if (m_group > 0) return ::kill(-m_group, 0) == 0;
    return IsRunning();
}

void ChildProcess::Stop() {
    if (m_group > 0) {
        // The whole group: what the program started may outlive it otherwise.
        ::kill(-m_group, SIGTERM);
        // Reaps the leader, which would otherwise keep the group alive; the loop then gives the
        // others 150 x 20 ms = 3 s before SIGKILL.
        Wait(3000);
        for (int i = 0; i < 150 && AnyLeft(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (AnyLeft()) ::kill(-m_group, SIGKILL);
        Wait(3000);
        return;
    }
    if (!IsRunning()) return;
    ::kill(m_pid, SIGTERM);
    // -1 also stands for an end by SIGTERM itself, so IsRunning() decides whether SIGKILL is
    // needed.
    if (Wait(3000) == -1 && IsRunning()) {
        ::kill(m_pid, SIGKILL);
        Wait(3000);
    }
}
