#pragma once
// Faults the service plays on purpose, for tests: chosen for every path ("*"),
// for one path, or for the paths below a prefix ("/files/*"). Thread-safe; a
// running service reads the plan at every request.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace service {

enum class FaultMode {
    None,
    Delay,        // answer after `delayMs`
    Slow,         // send files in 4 KiB pieces with `delayMs` between them
    Silent,       // accept the request and never answer (until the service stops)
    Cut,          // send half of the body, then drop the connection
    ServerError,  // HTTP 500 with the normal body (its "code" stays 200)
    BadJson,      // a body that is not JSON
    Redirect,     // 302 to "/redirected" + path, which answers like the path
};

struct Fault {
    FaultMode mode = FaultMode::None;
    int delayMs = 0;
    int times = 0;  // cut and error500: only the first `times` requests (0: every one)
};

class FaultPlan {
public:
    // `path` is "*", an exact path, or a prefix ending in "*".
    void Set(const std::string& path, const Fault& fault);
    void Clear();
    // The most specific fault for a request path: exact, then the longest prefix, then "*".
    Fault For(std::string_view path) const;
    // As For, for a request being answered: a fault limited to some requests
    // counts this one and is gone after its last.
    Fault Take(std::string_view path);

    // Parses "mode[:n][@path]", e.g. "delay:1500@/front/tag/list", "silent", "cut@/files/*",
    // "cut:2@/files/packages/kz_1005.zip". Modes: delay, slow, silent, cut, error500,
    // badjson, redirect, none. Delay (default 2000) and slow (default 50) take
    // milliseconds; cut and error500 take the number of requests they hit. False
    // on a bad fault text.
    static bool Parse(std::string_view faultText, std::string& path, Fault& fault);

    // Waits up to `limit`, or until Release(); true when released.
    bool Wait(std::chrono::milliseconds limit);
    // Holds a silent request: up to `limit`, until Release(), or until the plan
    // changes, so that a test that clears its faults gets its threads back.
    void Hold(std::chrono::milliseconds limit);
    // Wakes every waiting request for good (the service is stopping).
    void Release();

private:
    std::map<std::string, Fault>::iterator Find(std::string_view path);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    unsigned long m_generation = 0;
    std::map<std::string, Fault> m_faults;
};

}  // namespace service
