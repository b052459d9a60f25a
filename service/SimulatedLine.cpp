#include "service/SimulatedLine.h"

#include <httplib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "service/FormBody.h"

namespace service {

struct LinePipe {
    std::mutex lock;
    std::chrono::steady_clock::time_point busyUntil;  // the last piece reserved ends then
    std::set<std::string> peers;                      // connections that have had their handshakes
};

std::shared_ptr<LinePipe> NewLinePipe() { return std::make_shared<LinePipe>(); }

namespace {

// The schedule of one answer on the shared line: each piece takes its slot of
// the line's time after every piece reserved before it, whoever's it was.
struct Schedule {
    std::shared_ptr<LinePipe> pipe;
    double bytesPerMs = 0;

    // How long to wait before `bytes` more may go out.
    std::chrono::milliseconds WaitFor(size_t bytes) {
        const auto now = std::chrono::steady_clock::now();
        const auto length =
            std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(bytes) * 1000.0 / bytesPerMs));
        std::lock_guard<std::mutex> guard(pipe->lock);
        // An idle line does not bank its time for later.
        if (pipe->busyUntil < now) pipe->busyUntil = now;
        pipe->busyUntil += length;
        const auto due = pipe->busyUntil;
        return due > now ? std::chrono::ceil<std::chrono::milliseconds>(due - now) : std::chrono::milliseconds(0);
    }
};

std::optional<int> ParseBounded(std::string_view text, int high) {
    std::optional<int> value = ParseDecimal(std::string(text));
    if (!value || *value < 0 || *value > high) return std::nullopt;
    return value;
}

}  // namespace

bool SimulatedLine::Parse(std::string_view text, SimulatedLine& line) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    std::optional<int> rtt = ParseBounded(text.substr(0, comma), 60000);
    std::optional<int> rate = ParseBounded(text.substr(comma + 1), 100000000);
    // `line` is changed only after both numbers have passed; "40," and "1,2,3" leave it as it was.
    if (!rtt || !rate) return false;
    line.roundTripMs = *rtt;
    line.kbitPerSecond = *rate;
    return true;
}

std::chrono::milliseconds SimulatedLine::FirstByteWait(const std::string& peer) const {
    bool fresh = false;
    {
        std::lock_guard<std::mutex> guard(pipe->lock);
        fresh = pipe->peers.insert(peer).second;
    }
    return std::chrono::milliseconds(roundTripMs * (fresh ? 3 : 1));
}

void SimulatedLine::PaceBody(httplib::Response& res, const Wait& wait) const {
    if (kbitPerSecond <= 0) return;
    if (!res.content_provider_) {
        if (res.body.empty()) return;
        // The plain body becomes a provider, so that it too goes out in paced pieces.
        auto body = std::make_shared<std::string>(std::move(res.body));
        res.body.clear();
        res.content_length_ = body->size();
        res.content_provider_ = [body](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset >= body->size()) return false;
            return sink.write(body->data() + offset, std::min(length, body->size() - offset));
        };
    }
    auto schedule = std::make_shared<Schedule>();
    schedule->pipe = pipe;
    schedule->bytesPerMs = kbitPerSecond / 8.0;
    // Pieces of about 10 ms of the line, at least a packet's worth.
    const size_t piece = std::clamp<size_t>(static_cast<size_t>(schedule->bytesPerMs * 10), 1400, 64 * 1024);
    auto inner = res.content_provider_;
    res.content_provider_ = [inner, schedule, piece, wait](size_t offset, size_t length, httplib::DataSink& sink) {
        auto write = sink.write;
        sink.write = [&](const char* data, size_t size) {
            while (size > 0) {
                const size_t now = std::min(size, piece);
                const std::chrono::milliseconds pause = schedule->WaitFor(now);
                if (pause.count() > 0 && wait(pause)) return false;
                if (!write(data, now)) return false;
                data += now;
                size -= now;
            }
            return true;
        };
        const bool ok = inner(offset, length, sink);
        sink.write = write;
        return ok;
    };
}

}  // namespace service
