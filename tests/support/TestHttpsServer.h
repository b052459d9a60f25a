#pragma once
// A loopback HTTPS server for one test: httplib over a certificate from TestPki,
// on a free port of 127.0.0.1, served from its own thread until destroyed.
#include <httplib.h>

#include <string>
#include <thread>

#include "support/TestPki.h"

namespace testsupport {

class TestHttpsServer {
public:
    explicit TestHttpsServer(const PkiFiles& pki);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    // Register handlers before Start().
    httplib::SSLServer& server() { return m_server; }
    // Binds and starts serving; false when the server cannot listen.
    bool Start();
    int port() const { return m_port; }
    // "https://localhost:<port>"
    std::string origin() const;

private:
    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace testsupport
