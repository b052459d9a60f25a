#pragma once
// A bare TLS server on a free port of 127.0.0.1 for tests that must see a
// request byte for byte (header order, spacing) or need a server that misbehaves:
// it records every request's raw bytes and then answers with a fixed response,
// stays silent after the request, or never even starts the TLS handshake.
// Connections are served one after another on the server's own thread.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestPki.h"

namespace testsupport {

class RawTlsServer {
public:
    enum class Mode {
        Answer,          // send the response, then close
        SilentAfterRequest,  // read the request, answer nothing, keep the connection open
        SilentAfterAccept,   // accept the connection and never speak TLS
    };

    RawTlsServer(const PkiFiles& pki, Mode mode, std::string response = {});
    ~RawTlsServer();
    RawTlsServer(const RawTlsServer&) = delete;
    RawTlsServer& operator=(const RawTlsServer&) = delete;

    // Binds and starts serving; false when TLS or the socket cannot be set up.
    bool Start();
    int port() const { return m_port; }
    std::string host() const { return "localhost:" + std::to_string(m_port); }
    std::string origin() const { return "https://" + host(); }

    // The raw bytes of each complete request received (head and body).
    std::vector<std::string> Requests() const;
    int Connections() const { return m_connections.load(); }
    int Handshakes() const { return m_handshakes.load(); }

    // "HTTP/1.1 <status> ...", an empty body and Connection: close.
    static std::string StatusResponse(int status, const std::string& reason);

private:
    void Serve();
    void HandleConnection(int fd);
    bool WaitReadable(int fd) const;

    PkiFiles m_pki;
    Mode m_mode;
    std::string m_response;
    void* m_ctx = nullptr;  // SSL_CTX
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_handshakes{0};
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

}  // namespace testsupport
