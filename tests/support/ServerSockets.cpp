/*
 * Finds the process's own sockets by walking /proc/self/fd and shuts down the connected ones whose
 * local port is wanted, and starts server threads with SIGPIPE blocked. shutdown wakes a thread
 * blocked on the socket but leaves the descriptor open, so its owner still closes it.
 */
#include "support/ServerSockets.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>

namespace testsupport {

namespace {

// Gives -1 for a descriptor that is not an IP socket, which matches no wanted port.
int LocalPortOf(int fd) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return -1;
    if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    return -1;
}

}  // namespace

void ShutDownAcceptedConnections(const std::vector<int>& ports) {
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        // Skips the standard streams, the descriptor of this listing, and the entries . and ..,
        // which atoi turns into 0.
        if (fd <= 2 || fd == dirfd(fds)) continue;
        // Connected sockets only: the listening one has no peer.
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
        // A client socket in this same process has the server's port as its peer port, not its
        // local one, so it is left alone.
        const int port = LocalPortOf(fd);
        for (int wanted : ports)
            if (wanted > 0 && port == wanted) shutdown(fd, SHUT_RDWR);
    }
    closedir(fds);
}

std::thread StartServerThread(std::function<void()> serve) {
    // The new thread inherits the mask of the one that makes it.
    sigset_t pipe, previous;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    std::thread thread(std::move(serve));
    // Only the new thread keeps the signal blocked; the caller gets its own mask back.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

}  // namespace testsupport
