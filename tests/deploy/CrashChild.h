#pragma once
// Starting and reaping deploy_crash_child, the process the crash tests kill.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace crashchild {

// Starts the child; returns its pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = KZ_DEPLOY_CHILD;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the child; true when it ended with 0 by itself.
inline bool Reap(pid_t pid, bool* killed = nullptr) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed) *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace crashchild
