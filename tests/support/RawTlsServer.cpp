/*
 * Runs a small TLS server on one thread that takes connections in turn and records each complete
 * request as raw bytes. Start sets up the context and the listening socket before it launches
 * Serve, which polls, accepts and passes each socket to HandleConnection. Every wait is a short
 * poll that looks at m_stop again, so the destructor can join the thread even while a client stays
 * silent. The request list is shared with the test under m_lock, while the counters and the stop
 * flag are atomic.
 */
#include "support/RawTlsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace testsupport {

namespace {

// Longest single wait, and so roughly the delay before the thread notices m_stop.
constexpr int kPollMs = 50;

SSL_CTX* Ctx(void* ctx) { return static_cast<SSL_CTX*>(ctx); }

// The Content-Length of a request head; 0 when it has none.
size_t ContentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading line break ties the match to the start of a header line, so a name that merely
    // ends in content-length is not taken. The pattern is 17 characters long, and strtoul skips
    // the blank after it.
    size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<size_t>(std::strtoul(lower.c_str() + at + 17, nullptr, 10));
}

bool RequestComplete(const std::string& bytes) {
    // With the blank line at offset 50 and a Content-Length of 5, the request is complete at 50 +
    // 4 + 5 = 59 bytes.
    size_t end = bytes.find("\r\n\r\n");
    return end != std::string::npos && bytes.size() >= end + 4 + ContentLength(bytes.substr(0, end));
}

}  // namespace

RawTlsServer::RawTlsServer(const PkiFiles& pki, Mode mode, std::string response)
    : m_pki(pki), m_mode(mode), m_response(std::move(response)) {}

RawTlsServer::~RawTlsServer() {
    m_stop = true;
    // The thread uses the socket and the context, so both are released only after it has ended.
    if (m_thread.joinable()) m_thread.join();
    if (m_listenFd >= 0) ::close(m_listenFd);
    if (m_ctx) SSL_CTX_free(Ctx(m_ctx));
}

std::string RawTlsServer::StatusResponse(int status, const std::string& reason) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

bool RawTlsServer::Start() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return false;
    // Stored at once, so that the destructor frees it if a later step returns false.
    m_ctx = ctx;
    if (SSL_CTX_use_certificate_chain_file(ctx, m_pki.serverCert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, m_pki.serverKey.c_str(), SSL_FILETYPE_PEM) != 1)
        return false;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one; getsockname below writes the choice back into
    // addr.
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 8) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return false;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
    return true;
}

std::vector<std::string> RawTlsServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

bool RawTlsServer::WaitReadable(int fd) const {
    pollfd p{fd, POLLIN, 0};
    // A timeout and a poll error both give false; a hang-up counts as readable, so the next read
    // reports it.
    return ::poll(&p, 1, kPollMs) > 0;
}

void RawTlsServer::Serve() {
    // A client may leave before the server answers (a post cut at its deadline
    // while an earlier one still holds the server); the TLS library then writes to
    // a closed socket. That write must fail with EPIPE on this thread, not kill
    // the test process with SIGPIPE.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    while (!m_stop) {
        if (!WaitReadable(m_listenFd)) continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        // Counted before any TLS, so a failed handshake shows up as more connections than
        // handshakes.
        ++m_connections;
        HandleConnection(fd);
        ::close(fd);
    }
}

void RawTlsServer::HandleConnection(int fd) {
    if (m_mode == Mode::SilentAfterAccept) {
        char sink[4096];
        while (!m_stop) {
            if (!WaitReadable(fd)) continue;
            if (::read(fd, sink, sizeof sink) <= 0) return;  // the client gave up
        }
        return;
    }
    SSL* ssl = SSL_new(Ctx(m_ctx));
    if (!ssl) return;
    // The SSL object does not take ownership of the descriptor; Serve closes it after this method
    // returns.
    SSL_set_fd(ssl, fd);
    // Drives one TLS call on the non-blocking socket until it completes, fails or we stop.
    auto drive = [&](auto call) -> int {
        while (!m_stop) {
            int rc = call();
            if (rc > 0) return rc;
            int error = SSL_get_error(ssl, rc);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return rc;
            pollfd p{fd, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
            ::poll(&p, 1, kPollMs);
        }
        return -1;
    };
    if (drive([&] { return SSL_accept(ssl); }) <= 0) {
        SSL_free(ssl);
        // OpenSSL keeps its error queue per thread, and an entry left here could make
        // SSL_get_error misjudge the next connection.
        ERR_clear_error();
        return;
    }
    ++m_handshakes;
    std::string bytes;
    char buffer[4096];
    while (!RequestComplete(bytes)) {
        int n = drive([&] { return SSL_read(ssl, buffer, sizeof buffer); });
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    // The loop also ends when the client leaves early, and such a partial request is not recorded.
    if (RequestComplete(bytes)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(bytes);
    }
    if (m_mode == Mode::Answer) {
        size_t sent = 0;
        while (sent < m_response.size()) {
            int n = drive([&] {
                // sent moves only after a success, so a retry repeats the same pointer and length,
                // as OpenSSL requires by default.
                return SSL_write(ssl, m_response.data() + sent, static_cast<int>(m_response.size() - sent));
            });
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        // Called once: it sends the closing alert without waiting for the client's.
        SSL_shutdown(ssl);
    } else {
        while (drive([&] { return SSL_read(ssl, buffer, sizeof buffer); }) > 0) {
        }  // silent until the client leaves
    }
    SSL_free(ssl);
    ERR_clear_error();
}

}  // namespace testsupport
