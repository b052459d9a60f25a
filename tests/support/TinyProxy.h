#pragma once
// tinyproxy on a loopback port, as the proxy a player's https_proxy names: it
// tunnels CONNECT to the ports allowed (none given: every port) and answers
// 403 to the others. Skipped by the caller when tinyproxy is not installed.
#include <string>
#include <vector>

#include "support/LoopbackDaemon.h"
#include "support/TempDir.h"

namespace testsupport {

class TinyProxy {
public:
    static bool Available();

    explicit TinyProxy(std::vector<int> connectPorts = {});
    bool Start();
    const std::string& error() const { return m_daemon.error(); }
    // "http://127.0.0.1:<port>"
    std::string address() const;

private:
    std::vector<int> m_connectPorts;
    TempDir m_dir;
    int m_port = 0;
    LoopbackDaemon m_daemon;
};

}  // namespace testsupport
