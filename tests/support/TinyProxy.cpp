/*
 * Runs tinyproxy as a child daemon on loopback: Start picks a free port, writes a configuration
 * into the temporary folder and launches the program with it. Until Start has run, address() gives
 * port 0.
 */
#include "support/TinyProxy.h"

#include <unistd.h>

namespace testsupport {

namespace {

constexpr char kTinyProxy[] = "/usr/bin/tinyproxy";

}  // namespace

bool TinyProxy::Available() { return ::access(kTinyProxy, X_OK) == 0; }

TinyProxy::TinyProxy(std::vector<int> connectPorts) : m_connectPorts(std::move(connectPorts)) {}

std::string TinyProxy::address() const { return "http://127.0.0.1:" + std::to_string(m_port); }

bool TinyProxy::Start() {
    m_port = FreeLoopbackPort();
    std::string conf = "Port " + std::to_string(m_port) +
                       "\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\nAllow 127.0.0.1\nLogLevel Info\n"
                       "LogFile \"" + (m_dir / "tinyproxy.log").string() + "\"\n";
    for (int port : m_connectPorts) conf += "ConnectPort " + std::to_string(port) + "\n";
    WriteFile(m_dir / "tinyproxy.conf", conf);
    // -d keeps tinyproxy in the foreground, so the started process stays the proxy itself.
    return m_daemon.Start(kTinyProxy, {"-d", "-c", (m_dir / "tinyproxy.conf").string()}, m_port, m_dir / "tinyproxy.out");
}

}  // namespace testsupport
