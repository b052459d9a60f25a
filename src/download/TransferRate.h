#pragma once
// The bytes of a running transfer and its speed over the last few seconds, as
// the download window shows them: "12.3 MB / 40.0 MB · 2.1 MB/s".
#include <cstdint>
#include <deque>
#include <string>

class TransferRate {
public:
    static constexpr int64_t kWindowMs = 3000;

    // `now` bytes of `total` (0 while unknown) at `atMs` of a steady clock.
    // Fewer bytes than the last sample, or another total, start a new transfer.
    void Add(int64_t now, int64_t total, int64_t atMs);
    // Over the samples of the last kWindowMs; 0 until two samples lie apart.
    double BytesPerSecond() const;
    // "<now> / <total> · <speed>"; the total and the speed only when known.
    std::string Line() const;

private:
    struct Sample {
        int64_t atMs;
        int64_t bytes;
    };
    std::deque<Sample> m_samples;
    int64_t m_total = 0;
};
