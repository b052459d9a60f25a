#pragma once
// A simulated line between the service and its client, for benchmarks that
// should see what a player waits for: each answer is held for one round trip
// before its first byte (three on a new connection: the TCP and TLS handshakes
// come first), and the bodies share the line's rate: answers side by side
// split it, as they would on a player's one line. Loopback alone has neither.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace httplib {
struct Response;
}

namespace service {

struct LinePipe;
std::shared_ptr<LinePipe> NewLinePipe();

struct SimulatedLine {
    int roundTripMs = 0;  // 0: no hold
    int kbitPerSecond = 0;  // 0: no pacing
    // What every answer on this line (and its copies) shares: the time the
    // line is busy until, and the connections seen.
    std::shared_ptr<LinePipe> pipe = NewLinePipe();

    // The hold before an answer's first byte on the connection of `peer`
    // ("address:port"): one round trip, three on a connection not seen before.
    std::chrono::milliseconds FirstByteWait(const std::string& peer) const;

    bool active() const { return roundTripMs > 0 || kbitPerSecond > 0; }

    // Parses "RTT_MS,KBIT_S", e.g. "40,50000"; false on anything else (each a
    // whole number, the round trip up to 60000 ms, the rate up to 100 Gbit/s).
    static bool Parse(std::string_view text, SimulatedLine& line);

    // Waits up to the given time; true when the wait was cut short (the service
    // is stopping), which ends the answer.
    using Wait = std::function<bool(std::chrono::milliseconds)>;
    // Makes the body of `res` (plain or from a provider) go out at the line's
    // rate, in small pieces, each not before its time.
    void PaceBody(httplib::Response& res, const Wait& wait) const;
};

}  // namespace service
