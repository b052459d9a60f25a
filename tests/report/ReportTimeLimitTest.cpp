/*
 * Measures how long an unresponsive server can hold a post, a caller or the exit, and follows the
 * reports that could not be sent. The servers either accept a connection and stay silent or read a
 * request and never answer, and the elapsed time is checked against a lower and an upper bound
 * where both matter. The spool tests stop one sender, open a second on the same folder and compare
 * the bodies that arrive. What decides whether a cut-off report is sent again is whether the
 * server may already have read it.
 */
#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

#include "ReportFixture.h"
#include "platform/DebugOutput.h"
#include "report/CReportSender.h"
#include "report/ReportEvents.h"
#include "report/ReportSubmission.h"
#include "support/TempDir.h"

using namespace reporttest;
using testsupport::RawTlsServer;

namespace {

// The steady clock is used because a change of the system time during a test must not alter the
// result.
double SecondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The number makes each body distinct, so comparing sorted lists reveals both a missing and a
// repeated report.
std::string Body(int i) { return "report " + std::to_string(i) + "\t"; }

TEST_F(ReportTest, ASilentServerEndsThePostAfterFiveSeconds) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::SilentAfterRequest, "");
    bool delivered = true;
    double seconds = SecondsOf([&] { delivered = PostReport("x\t"); });
    EXPECT_FALSE(delivered);
    EXPECT_EQ(server.Requests().size(), 1u);  // it got the report and never answered
    // The lower bound shows that the post really waited for an answer, and the upper one leaves
    // room for a slow machine around the five seconds.
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 7.5);
}

TEST_F(ReportTest, AServerThatNeverStartsTlsHoldsTheSenderNotTheCaller) {
    StartServer(RawTlsServer::Mode::SilentAfterAccept, "");
    // Raising the report only queues it, so the caller must be back almost at once. The wait for
    // the silent server shows up in the drain that follows.
    EXPECT_LT(SecondsOf([] { ReportAppExit(); }), 0.2);
    // The drain succeeds although the post fails: it reports that the queue has been worked off,
    // not that anything was delivered.
    double seconds = SecondsOf([] { EXPECT_TRUE(DrainReports()); });
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 7.5);
}

// Every posting thread is held by a server that never speaks TLS; the queue
// then fills. Without a spool its oldest reports are dropped; with one the
// overflow waits there, and so does the rest at exit: the next start sends
// every report, none lost.
TEST_F(ReportTest, AFullQueueDropsTheOldestWaitingReportUnlessASpoolKeepsThem) {
    for (bool withSpool : {false, true}) {
        SCOPED_TRACE(withSpool ? "with a spool" : "without a spool");
        RawTlsServer silent(s_trusted, RawTlsServer::Mode::SilentAfterAccept);
        ASSERT_TRUE(silent.Start());
        ReportTarget stuck = ReportTarget::FromSettings();
        stuck.host = silent.host();

        testsupport::TempDir spoolDir;
        const auto spool = spoolDir.path() / "reports";
        platform::DebugOutputCapture capture;
        auto sender = withSpool ? std::make_unique<CReportSender>(spool) : std::make_unique<CReportSender>();
        // Enough that every lane takes one and a backlog stays.
        const size_t stuckCount = CReportSender::kPostsAtOnce + CReportSender::kOrderedBacklog + 1;
        std::vector<std::string> all;
        for (size_t i = 0; i < stuckCount; ++i) {
            all.push_back("stuck " + std::to_string(i) + "\t");
            sender->Enqueue(all.back(), stuck);
        }
        // Gives the lanes up to 5 s (500 times 10 ms) to take their reports; the count must be
        // settled before the queue is filled, or the overflow below would vary.
        for (int i = 0; i < 500 && sender->WaitingCount() > CReportSender::kOrderedBacklog + 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(sender->WaitingCount(), CReportSender::kOrderedBacklog + 1);
        // Together with the kOrderedBacklog + 1 already waiting this makes kMaxWaitingReports + 2,
        // so exactly two reports overflow: two in the spool, or two dropped with a line each.
        const int fresh = static_cast<int>(CReportSender::kMaxWaitingReports - CReportSender::kOrderedBacklog) + 1;
        for (int i = 0; i < fresh; ++i) {
            all.push_back(Body(i));
            sender->Enqueue(all.back(), stuck);
        }
        EXPECT_EQ(sender->WaitingCount(), CReportSender::kMaxWaitingReports);
        EXPECT_EQ(sender->SpooledCount(), withSpool ? 2u : 0u);
        int dropLines = 0;
        // The comparison counts as 1 for a matching line and 0 for any other.
        for (const auto& line : capture.Lines()) dropLines += line.find("report queue full") != std::string::npos;
        EXPECT_EQ(dropLines, withSpool ? 0 : 2);
        sender->Shutdown(std::chrono::milliseconds(100));
        if (!withSpool) continue;

        // This server never got as far as TLS, so it cannot have read any report. The posts cut
        // off in flight may therefore be kept too, and the spool holds everything that was queued.
        EXPECT_EQ(sender->SpooledCount(), all.size()) << "the queue, the overflow and the posts cut off";
        // The first sender has to be gone before another one works on the same folder.
        sender.reset();
        RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
        CReportSender next(spool);
        // The reports were raised for the silent server but arrive at the new one, so a spooled
        // report goes to the target in the settings at the time it is sent, not to the one it was
        // queued with.
        ASSERT_TRUE(next.Flush(std::chrono::seconds(60)));
        std::vector<std::string> bodies;
        for (const std::string& request : server.Requests()) bodies.push_back(ParseRequest(request).body);
        std::sort(bodies.begin(), bodies.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(bodies, all);
    }
}

// The exit waits a moment, not seconds: what the service did not get waits in
// the spool, and the next start sends it, each report exactly once.
TEST_F(ReportTest, AtExitWhatIsNotSentWaitsInTheSpoolForTheNextStart) {
    testsupport::TempDir spoolDir;
    const auto spool = spoolDir.path() / "reports";
    // Three more than can be in flight at once, so some reports are certain to be still waiting at
    // the exit.
    const int total = 3 + CReportSender::kPostsAtOnce;
    std::vector<std::string> reachedSilent;
    {
        // Reads what it is sent and never answers.
        RawTlsServer& silent = StartServer(RawTlsServer::Mode::SilentAfterRequest, "");
        CReportSender sender(spool);
        for (int i = 0; i < total; ++i) sender.Enqueue(Body(i), ReportTarget::FromSettings());
        // Waits up to 5 s for the first request to be read, so that the exit meets a report the
        // service may already have.
        for (int i = 0; i < 500 && silent.Requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(silent.Requests().empty());
        const double seconds = SecondsOf([&] { sender.Shutdown(); });
        // The moment, and the posts in flight hearing of its end (at most a second).
        EXPECT_LT(seconds, 2.0);
        // Read only after Shutdown, when no post is running and the list can no longer grow.
        for (const std::string& request : silent.Requests()) reachedSilent.push_back(ParseRequest(request).body);
        // A report the server has read might have been accepted, so it is not kept: if two were
        // read, total - 2 are spooled.
        EXPECT_EQ(sender.SpooledCount(), total - reachedSilent.size()) << "all but those the service may have";
        m_server.reset();
    }
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    {
        CReportSender next(spool);
        // A new report is queued next to the spooled ones, and the one flush has to cover both.
        next.Enqueue("new\t", ReportTarget::FromSettings());
        ASSERT_TRUE(next.Flush(std::chrono::seconds(30)));
        EXPECT_EQ(next.SpooledCount(), 0u);
    }
    std::vector<std::string> bodies;
    for (const std::string& request : server.Requests()) bodies.push_back(ParseRequest(request).body);
    std::vector<std::string> expected = {"new\t"};
    for (int i = 0; i < total; ++i)
        if (std::find(reachedSilent.begin(), reachedSilent.end(), Body(i)) == reachedSilent.end())
            expected.push_back(Body(i));
    std::sort(bodies.begin(), bodies.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bodies, expected) << "each report once: none lost, none that may have arrived sent again";
}

TEST_F(ReportTest, AShorterExitLimitCutsThePostInFlight) {
    StartServer(RawTlsServer::Mode::SilentAfterRequest, "");
    CReportSender sender;
    sender.Enqueue(Body(0), ReportTarget::FromSettings());
    double seconds = SecondsOf([&] { sender.Shutdown(std::chrono::milliseconds(300)); });
    // The lower bound shows that the post in flight was given its 300 ms, the upper one that the
    // exit did not sit out the five-second limit of a post.
    EXPECT_GE(seconds, 0.25);
    EXPECT_LT(seconds, 1.5);
}

}  // namespace
