/*
 * Keeps a short queue of time and byte samples: Add trims it, BytesPerSecond measures between its
 * two ends, and Line formats the newest sample.
 */
#include "download/TransferRate.h"

#include <cstdio>

#include "platform/FreeSpace.h"

namespace {

std::string FormatSpeed(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond >= 1024.0 * 1024.0) std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024.0 * 1024.0));
    else std::snprintf(text, sizeof text, "%.0f KB/s", bytesPerSecond / 1024.0);
    return text;
}

}  // namespace

void TransferRate::Add(int64_t now, int64_t total, int64_t atMs) {
    if (now < 0) now = 0;
    if (total < 0) total = 0;
    // Samples of two transfers must not mix, or the speed could turn negative. A total that
    // becomes known after 0 also starts afresh.
    if (!m_samples.empty() && (now < m_samples.back().bytes || total != m_total)) m_samples.clear();
    m_total = total;
    // With samples at 0, 1000, 3000 and 4000 ms the first is dropped, since 4000 - 1000 fills the
    // window; 1000 stays.
    m_samples.push_back({atMs, now});
    // One sample older than the window stays, so the window is always spanned.
    while (m_samples.size() > 2 && atMs - m_samples[1].atMs >= kWindowMs) m_samples.pop_front();
}

double TransferRate::BytesPerSecond() const {
    if (m_samples.size() < 2) return 0.0;
    const Sample& first = m_samples.front();
    const Sample& last = m_samples.back();
    if (last.atMs <= first.atMs) return 0.0;
    // 2097152 bytes in 2000 ms give 1048576 per second, shown as "1.0 MB/s".
    return static_cast<double>(last.bytes - first.bytes) * 1000.0 / static_cast<double>(last.atMs - first.atMs);
}

std::string TransferRate::Line() const {
    const int64_t now = m_samples.empty() ? 0 : m_samples.back().bytes;
    std::string line = platform::FormatBytes(static_cast<uint64_t>(now));
    if (m_total > 0) line += " / " + platform::FormatBytes(static_cast<uint64_t>(m_total));
    const double speed = BytesPerSecond();
    if (speed > 0.0) line += " \xC2\xB7 " + FormatSpeed(speed);
    return line;
}
