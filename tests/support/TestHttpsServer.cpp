/*
 * Wraps an httplib TLS server so that it listens on a loopback port from its own thread. The
 * destructor's order matters: stop listening, cut the accepted connections, then join.
 */
#include "support/TestHttpsServer.h"

#include <chrono>

#include "support/ServerSockets.h"

namespace testsupport {

TestHttpsServer::TestHttpsServer(const PkiFiles& pki)
    : m_server(pki.serverCert.c_str(), pki.serverKey.c_str()) {}

TestHttpsServer::~TestHttpsServer() {
    m_server.stop();
    // If Start never bound a port, m_port is 0 and the call ignores it.
    ShutDownAcceptedConnections({m_port});
    if (m_thread.joinable()) m_thread.join();
}

bool TestHttpsServer::Start() {
    if (!m_server.is_valid()) return false;
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) return false;
    // The port is already bound and known here; the wait below lasts at most 500 rounds of 2 ms,
    // about a second.
    m_thread = StartServerThread([this] { m_server.listen_after_bind(); });
    // listen_after_bind flips is_running() once it accepts.
    for (int i = 0; i < 500 && !m_server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

std::string TestHttpsServer::origin() const { return "https://localhost:" + std::to_string(m_port); }

}  // namespace testsupport
