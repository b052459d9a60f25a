// The spool of reports a run could not send: order, bound, claims.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "report/ReportSpool.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Empties the spool and returns the bodies in the order offered. Each claim is confirmed with
// Delivered, which removes it for good; a claim that is only taken would leave its file in the
// folder.
std::vector<std::string> TakeAll(ReportSpool& spool) {
    std::vector<std::string> bodies;
    while (auto claim = spool.Take()) {
        bodies.push_back(claim->body);
        spool.Delivered(*claim);
    }
    return bodies;
}

TEST(ReportSpool, KeepsBodiesOldestFirstAndAReturnedClaimKeepsItsPlace) {
    testsupport::TempDir dir;
    ReportSpool spool(dir.path() / "reports");
    EXPECT_EQ(spool.Count(), 0u);
    EXPECT_FALSE(spool.Take()) << "an empty or missing folder holds nothing";
    for (const char* body : {"a\t", "b\t", "c\t"}) ASSERT_TRUE(spool.Keep(body));
    EXPECT_EQ(spool.Count(), 3u);

    auto first = spool.Take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "a\t");
    EXPECT_EQ(spool.Count(), 2u) << "a claimed report is no longer offered";
    // Returning the claim puts "a" back in front of "b" and "c" instead of behind them, so a
    // failed post does not change the order.
    spool.Return(*first);
    EXPECT_EQ(TakeAll(spool), (std::vector<std::string>{"a\t", "b\t", "c\t"}));
    EXPECT_EQ(spool.Count(), 0u);
    EXPECT_TRUE(fs::is_empty(dir.path() / "reports")) << "nothing is left behind";
}

TEST(ReportSpool, PastItsBoundTheOldestGoAndOversizedBodiesAreRefused) {
    testsupport::TempDir dir;
    ReportSpool spool(dir.path() / "reports");
    platform::DebugOutputCapture capture;
    // Three more than the bound push out r0, r1 and r2, which is why r3 is the oldest one left
    // below.
    const size_t total = ReportSpool::kMaxReports + 3;
    for (size_t i = 0; i < total; ++i) ASSERT_TRUE(spool.Keep("r" + std::to_string(i) + "\t"));
    EXPECT_EQ(spool.Count(), ReportSpool::kMaxReports);
    EXPECT_TRUE(capture.Contains("report spool full"));
    EXPECT_FALSE(spool.Keep(std::string(ReportSpool::kMaxBodyBytes + 1, 'x')));
    std::vector<std::string> bodies = TakeAll(spool);
    ASSERT_EQ(bodies.size(), ReportSpool::kMaxReports);
    EXPECT_EQ(bodies.front(), "r3\t");
    EXPECT_EQ(bodies.back(), "r" + std::to_string(total - 1) + "\t");
}

// A claim names its process. One whose process has ended may have reached the
// service: it is removed, never offered again; a live one is left alone.
TEST(ReportSpool, ClaimsOfEndedProcessesAreRemovedAndLiveOnesKept) {
    testsupport::TempDir dir;
    const fs::path folder = dir.path() / "reports";
    fs::create_directories(folder);
    pid_t child = ::fork();
    // The child leaves through _exit, so it runs none of the test program's exit handlers and
    // flushes none of its buffers a second time. The parent then waits for it, because an ended
    // child that has not been waited for still exists as a process and could pass for a live one.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The number after "sending-" or ".tmp-" is the owner's process id. The parent of the test
    // process serves as the live owner.
    struct Row {
        std::string name;
        bool stays;
    } rows[] = {
        {"r-00000000000000000001-1-000001.body.sending-" + std::to_string(child), false},
        {".tmp-" + std::to_string(child) + "-7", false},
        {"r-00000000000000000002-1-000002.body.sending-" + std::to_string(::getppid()), true},
        {"r-00000000000000000003-1-000003.body", true},
        {"unrelated.txt", true},
    };
    for (const Row& row : rows) std::ofstream(folder / row.name) << "x\t";
    // The files must exist before the spool is opened, since the leftovers are expected to be gone
    // right after construction, before any Take.
    ReportSpool spool(folder);
    for (const Row& row : rows) EXPECT_EQ(fs::exists(folder / row.name), row.stays) << row.name;
    // Only the unclaimed body counts: the live claim and the unrelated file stay in the folder but
    // are not offered.
    EXPECT_EQ(spool.Count(), 1u);
    EXPECT_EQ(TakeAll(spool), std::vector<std::string>{"x\t"});
}

}  // namespace
