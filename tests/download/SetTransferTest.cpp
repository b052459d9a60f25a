// The download window's view of a set downloaded side by side.
#include <gtest/gtest.h>

#include "download/SetTransfer.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

using Flights = std::vector<std::pair<int32_t, int32_t>>;

Flights FlightsOf(const SetTransfer& set) {
    Flights flights;
    for (const auto& flight : set.InFlight()) flights.emplace_back(flight.id, flight.percent);
    return flights;
}

// Three packages: two of 4 MB start at once, one of 2 MB once the first is
// done. The size seen first stands for all three until each has told its own;
// the speed is that of the set's sum over the last 3 s.
TEST(SetTransfer, FollowsEachPackageAndTheWholeSet) {
    struct Step {
        char what;  // 'p' progress, 'f' finished
        int32_t id;
        int64_t now, total, atMs;
        Flights flights;
        std::string line;
    };
    const Step steps[] = {
        {'p', 2, 0, 0, 0, {{2, -1}}, "0.0 MB"},  // nothing known yet
        {'p', 1, kMiB, 4 * kMiB, 0, {{1, 25}, {2, -1}}, "1.0 MB / 12.0 MB"},  // one size stands for all three
        {'p', 2, kMiB, 4 * kMiB, 1000, {{1, 25}, {2, 25}}, "2.0 MB / 12.0 MB \xC2\xB7 2.0 MB/s \xC2\xB7 \xE5\x89\xA9\xE4\xBD\x99 0:05"},
        {'f', 1, 0, 0, 0, {{2, 25}}, "5.0 MB / 12.0 MB \xC2\xB7 2.0 MB/s \xC2\xB7 \xE5\x89\xA9\xE4\xBD\x99 0:04"},
        {'p', 3, 0, 2 * kMiB, 2000, {{2, 25}, {3, 0}}, "5.0 MB / 10.0 MB \xC2\xB7 2.5 MB/s \xC2\xB7 \xE5\x89\xA9\xE4\xBD\x99 0:02"},
        {'f', 2, 0, 0, 0, {{3, 0}}, "8.0 MB / 10.0 MB \xC2\xB7 2.5 MB/s \xC2\xB7 \xE5\x89\xA9\xE4\xBD\x99 0:01"},
        {'p', 3, 2 * kMiB, 2 * kMiB, 3000, {{3, 100}}, "10.0 MB / 10.0 MB \xC2\xB7 3.0 MB/s \xC2\xB7 \xE5\x89\xA9\xE4\xBD\x99 0:00"},
        {'f', 3, 0, 0, 0, {}, "10.0 MB / 10.0 MB \xC2\xB7 3.0 MB/s \xC2\xB7 \xE5\x89\xA9\xE4\xBD\x99 0:00"},
    };
    SetTransfer set;
    set.Start(3);
    int row = 0;
    for (const Step& step : steps) {
        if (step.what == 'p') set.Progress(step.id, step.now, step.total, step.atMs);
        else set.Finished(step.id);
        EXPECT_EQ(FlightsOf(set), step.flights) << "row " << row;
        EXPECT_EQ(set.Line(), step.line) << "row " << row;
        ++row;
    }
}

TEST(SetTransfer, ANewSetForgetsTheLastAndAFailedPackageLeavesTheFlight) {
    SetTransfer set;
    set.Start(2);
    set.Progress(7, kMiB, 2 * kMiB, 0);
    set.Start(1);
    EXPECT_TRUE(set.InFlight().empty());
    EXPECT_EQ(set.BytesNow(), 0);
    EXPECT_EQ(set.SecondsLeft(), -1) << "no speed, no size: nothing to tell";
    set.Progress(8, 100, 0, 0);
    set.Finished(8);  // failed before its size was known
    EXPECT_TRUE(set.InFlight().empty());
    EXPECT_EQ(set.BytesExpected(), 0);
    set.Progress(9, -5, -1, 10);
    EXPECT_EQ((FlightsOf(set)), (Flights{{9, -1}})) << "negative counts are none";
}

}  // namespace
