/*
 * Checks that a stalled server can hold report sending only for a limited time, and that a full
 * queue gives up its oldest entries. Each test starts a TLS server that falls silent at a chosen
 * stage, then times a blocking call with SecondsOf. The first two tests go through the program's
 * free functions, while the others own a CReportSender so that they control its queue and
 * shutdown. Where a timing has a lower bound, it proves the wait really took place; the upper
 * bound proves the limit ended it.
 */
#include <chrono>
#include <thread>

#include "ReportFixture.h"
#include "platform/DebugOutput.h"
#include "report/CReportSender.h"
#include "report/ReportEvents.h"
#include "report/ReportSubmission.h"

using namespace reporttest;
using testsupport::RawTlsServer;

namespace {

// Runs work on the calling thread, so only time that blocks the caller is counted. The steady
// clock keeps a system time change from distorting the result.
double SecondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Body(int i) { return "report " + std::to_string(i) + "\t"; }

TEST_F(ReportTest, ASilentServerEndsThePostAfterFiveSeconds) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::SilentAfterRequest, "");
    bool delivered = true;
    double seconds = SecondsOf([&] { delivered = PostReport("x\t"); });
    EXPECT_FALSE(delivered);
    EXPECT_EQ(server.Requests().size(), 1u);  // it got the report and never answered
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 7.5);
}

TEST_F(ReportTest, AServerThatNeverStartsTlsHoldsTheSenderNotTheCaller) {
    StartServer(RawTlsServer::Mode::SilentAfterAccept, "");
    EXPECT_LT(SecondsOf([] { ReportAppExit(); }), 0.2);
    // The report queued above is still in progress, so the drain waits out its time limit. True
    // cannot mean delivery here, because the TLS handshake never finished.
    double seconds = SecondsOf([] { EXPECT_TRUE(DrainReports()); });
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 7.5);
}

TEST_F(ReportTest, AFullQueueDropsTheOldestWaitingReport) {
    // Declared before the sender, so it is destroyed after it and stays up while the sender still
    // talks to it.
    RawTlsServer silent(s_trusted, RawTlsServer::Mode::SilentAfterRequest);
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    ASSERT_TRUE(silent.Start());
    ReportTarget stuck = ReportTarget::FromSettings();
    stuck.host = silent.host();
    const ReportTarget target = ReportTarget::FromSettings();

    platform::DebugOutputCapture capture;
    CReportSender sender;
    sender.Enqueue("stuck\t", stuck);  // holds the sender for its 5 seconds
    // Only once the sender holds it does the queue count the reports below.
    for (int i = 0; i < 500 && sender.WaitingCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(sender.WaitingCount(), 0u);
    // Two more than the queue can hold, so reports 0 and 1 must make room and the count stays at
    // the maximum.
    const int total = static_cast<int>(CReportSender::kMaxWaitingReports) + 2;
    for (int i = 0; i < total; ++i) sender.Enqueue(Body(i), target);
    EXPECT_EQ(sender.WaitingCount(), CReportSender::kMaxWaitingReports);
    ASSERT_TRUE(sender.Flush(std::chrono::seconds(60)));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), CReportSender::kMaxWaitingReports);
    // Reports 0 and 1 were the oldest waiting; the rest arrive in order.
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(ParseRequest(requests[i]).body, Body(static_cast<int>(i) + 2)) << i;
    // Each comparison adds 0 or 1, so this counts the matching lines: one for each dropped report.
    int dropLines = 0;
    for (const auto& line : capture.Lines()) dropLines += line.find("report queue full") != std::string::npos;
    EXPECT_EQ(dropLines, 2);
}

TEST_F(ReportTest, AtExitTheQueueGetsFiveSecondsInAll) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::SilentAfterRequest, "");
    CReportSender sender;
    for (int i = 0; i < 3; ++i) sender.Enqueue(Body(i), ReportTarget::FromSettings());
    double seconds = SecondsOf([&] { sender.Shutdown(); });
    // Three separate limits of five seconds would take about 15 seconds, so the upper bound proves
    // that the reports share one.
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 6.0);
    EXPECT_EQ(server.Requests().size(), 1u);  // the first one used the whole time
}

TEST_F(ReportTest, AShorterExitLimitCutsThePostInFlight) {
    StartServer(RawTlsServer::Mode::SilentAfterRequest, "");
    CReportSender sender;
    sender.Enqueue(Body(0), ReportTarget::FromSettings());
    double seconds = SecondsOf([&] { sender.Shutdown(std::chrono::milliseconds(300)); });
    // The upper bound lies well below the five seconds a post may take, so passing means the 300
    // ms limit interrupted the post itself.
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 1.5);
}

}  // namespace
