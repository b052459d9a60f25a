/*
 * Keeps the latest byte counts for each package id and derives the set's sum, expected total,
 * speed and time left from them on demand. Start must come first for each set, since it clears the
 * map and the rate.
 */
#include "download/SetTransfer.h"

#include <cstdio>

#include "platform/FreeSpace.h"

void SetTransfer::Start(size_t packages) {
    m_packages.clear();
    m_nExpected = packages;
    m_rate = TransferRate();
}

void SetTransfer::Progress(int32_t id, int64_t now, int64_t total, int64_t atMs) {
    // A first report creates the entry as flying. A late report after Finished updates the bytes
    // but does not put the package back in flight.
    Package& package = m_packages[id];
    package.now = now < 0 ? 0 : now;
    package.total = total < 0 ? 0 : total;
    // The set's total is told by Line; the rate sees only the growing sum.
    m_rate.Add(BytesNow(), 0, atMs);
}

void SetTransfer::Finished(int32_t id) {
    auto it = m_packages.find(id);
    // A package that ended without any progress is entered too, with zero bytes and no size.
    if (it == m_packages.end()) it = m_packages.emplace(id, Package{}).first;
    it->second.flying = false;
    // Counts the full size even when the download failed, so the set's remainder can still reach
    // zero.
    if (it->second.total > 0) it->second.now = it->second.total;
}

std::vector<SetTransfer::Flight> SetTransfer::InFlight() const {
    std::vector<Flight> flights;
    for (const auto& [id, package] : m_packages) {
        if (!package.flying) continue;
        const int32_t percent =
            package.total > 0 ? static_cast<int32_t>(package.now * 100 / package.total) : -1;
        flights.push_back({id, percent > 100 ? 100 : percent});
    }
    return flights;
}

int64_t SetTransfer::BytesNow() const {
    int64_t sum = 0;
    for (const auto& [id, package] : m_packages) sum += package.now;
    return sum;
}

int64_t SetTransfer::BytesExpected() const {
    int64_t known = 0;
    size_t sized = 0;
    for (const auto& [id, package] : m_packages) {
        if (package.total <= 0) continue;
        known += package.total;
        ++sized;
    }
    if (sized == 0) return 0;
    const size_t count = m_nExpected > m_packages.size() ? m_nExpected : m_packages.size();
    if (sized >= count) return known;
    // With 4 packages expected and two sizes known, 30 and 50, this gives 80 / 2 * 4 = 160.
    // Dividing first keeps the product small at the cost of a few bytes of rounding.
    return known / static_cast<int64_t>(sized) * static_cast<int64_t>(count);
}

int64_t SetTransfer::SecondsLeft() const {
    const double speed = m_rate.BytesPerSecond();
    const int64_t expected = BytesExpected();
    if (speed <= 0.0 || expected <= 0) return -1;
    const int64_t left = expected - BytesNow();
    if (left <= 0) return 0;
    // Adding 0.999 rounds up: 10 bytes at 4 per second are 2.5 s, shown as 3.
    return static_cast<int64_t>(static_cast<double>(left) / speed + 0.999);
}

std::string SetTransfer::Line() const {
    std::string line = platform::FormatBytes(static_cast<uint64_t>(BytesNow()));
    if (const int64_t expected = BytesExpected(); expected > 0)
        line += " / " + platform::FormatBytes(static_cast<uint64_t>(expected));
    // The rate's own line ends with the speed when it has one.
    const std::string rate = m_rate.Line();
    // The rate was fed a total of 0, so the first separator in its line stands before the speed.
    const size_t dot = rate.find(" \xC2\xB7 ");
    if (dot != std::string::npos) line += rate.substr(dot);
    if (const int64_t left = SecondsLeft(); left >= 0) {
        char text[48];
        std::snprintf(text, sizeof text, " \xC2\xB7 \xE5\x89\xA9\xE4\xBD\x99 %lld:%02lld", static_cast<long long>(left / 60),
                      static_cast<long long>(left % 60));
        line += text;
    }
    return line;
}
