/*
 * Runs a server program as a child process and reports it started once its port accepts a
 * connection. Start spawns it with its output in a log file, then polls both the port and the
 * process, so a program that ends early is reported with its log instead of being waited for.
 * m_pid links Start and Stop: after a successful spawn it names the child to end and wait for, and
 * it goes back to -1 as soon as that child is reaped.
 */
#include "support/LoopbackDaemon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace testsupport {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address = Loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A true answer also reaps the child, after which the system may reuse its pid, so callers reset
// m_pid at once.
bool Exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

// Binding to port 0 makes the kernel pick a free port, which getsockname reads back. Closing the
// socket leaves the port for the daemon to bind; 0 means failure.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

LoopbackDaemon::~LoopbackDaemon() { Stop(); }

bool LoopbackDaemon::Start(const std::filesystem::path& program, const std::vector<std::string>& args, int port,
                           const std::filesystem::path& logFile) {
    std::vector<std::string> argStrings = {program.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argStrings, which must not change until posix_spawn returns.
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Runs after the log is opened as 1, so errors land in the same log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_pid = -1;
        m_error = program.string() + " cannot be started";
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        if (Accepts(port)) return true;
        if (Exited(m_pid)) {
            m_pid = -1;
            m_error = program.string() + " ended at once: " + ReadFile(logFile);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = program.string() + " does not listen on port " + std::to_string(port) + ": " + ReadFile(logFile);
    Stop();
    return false;
}

void LoopbackDaemon::Stop() {
    // Lets Stop be called twice, and keeps kill from getting 0 or -1, which would signal a whole
    // process group or every process it may reach.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        if (Exited(m_pid)) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}  // namespace testsupport
