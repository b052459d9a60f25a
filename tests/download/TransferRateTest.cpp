// The download window's byte line: bytes, total and the speed of the last seconds.
#include <gtest/gtest.h>

#include "download/TransferRate.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

TEST(TransferRate, LineShowsWhatIsKnown) {
    struct Step {
        int64_t now, total, atMs;
        std::string line;
    };
    const Step steps[] = {
        {0, 0, 0, "0.0 MB"},                                       // nothing known yet
        {kMiB, 0, 1000, "1.0 MB \xC2\xB7 1.0 MB/s"},               // total unknown
        {kMiB, 40 * kMiB, 1500, "1.0 MB / 40.0 MB"},               // another total: a new transfer
        {kMiB + 512 * 1024, 40 * kMiB, 2500, "1.5 MB / 40.0 MB \xC2\xB7 512 KB/s"},
        {3 * kMiB, 40 * kMiB, 4500, "3.0 MB / 40.0 MB \xC2\xB7 683 KB/s"},
        // Seconds later only the last few count: 3 MB more in the last 3 s.
        {6 * kMiB, 40 * kMiB, 7500, "6.0 MB / 40.0 MB \xC2\xB7 1.0 MB/s"},
        {kMiB, 40 * kMiB, 8000, "1.0 MB / 40.0 MB"},               // fewer bytes: the next package
        {2 * kMiB, 2 * kMiB, 8000, "2.0 MB / 2.0 MB"},             // no time between samples: no speed
    };
    TransferRate rate;
    for (const Step& step : steps) {
        rate.Add(step.now, step.total, step.atMs);
        EXPECT_EQ(rate.Line(), step.line) << step.atMs;
    }
}

TEST(TransferRate, NegativeCountsAreNone) {
    TransferRate rate;
    rate.Add(-5, -1, 0);
    EXPECT_EQ(rate.Line(), "0.0 MB");
    EXPECT_EQ(rate.BytesPerSecond(), 0.0);
}

}  // namespace
