#pragma once
// nginx as a player's service sees it in front: HTTPS with HTTP/2 and gzip on
// a loopback port, under a certificate of the test's authority, passing
// "/svc/" on to a service and playing the fronts' own answers on other paths:
//   /svc/...     the service behind (its origin given)
//   /dead/...    502 Bad Gateway: the service behind does not answer
//   /busy/...    503 Service Unavailable      /slow/...   504 Gateway Timeout
//   /portal/...  a network login page: 200 with an HTML page
//   /busy-pages/..., /busy-packages/...  the service, but 503 for its tool
//                lists, or for its package answer alone
// Skipped by the caller when nginx is not installed (Available()).
#include <filesystem>
#include <string>

#include "support/LoopbackDaemon.h"
#include "support/TempDir.h"
#include "support/TestPki.h"

namespace testsupport {

class NginxFront {
public:
    static bool Available();

    NginxFront(const PkiFiles& pki, std::string serviceOrigin);
    bool Start();
    const std::string& error() const { return m_daemon.error(); }
    // "https://localhost:<port>"
    std::string origin() const;
    // One line per request: "<protocol> <path> <status>", e.g. "HTTP/2.0 /svc/front/tag/list 200".
    std::string AccessLog() const;

private:
    PkiFiles m_pki;
    std::string m_service;
    TempDir m_dir;
    int m_port = 0;
    LoopbackDaemon m_daemon;
};

}  // namespace testsupport
