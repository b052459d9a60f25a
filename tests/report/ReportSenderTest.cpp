// The background sender: posts side by side, flush and shutdown.
#include <algorithm>
#include <atomic>
#include <thread>

#include "ReportFixture.h"
#include "platform/DebugOutput.h"
#include "support/TestHttpsServer.h"
#include "report/CReportSender.h"
#include "report/ReportEvents.h"
#include "report/ReportSubmission.h"

using namespace reporttest;
using testsupport::RawTlsServer;

namespace {

TEST_F(ReportTest, EveryQueuedReportArrivesExactlyOnce) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    CReportSender sender;
    const ReportTarget target = ReportTarget::FromSettings();
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        expected.push_back("r" + std::to_string(i) + "\t");
        sender.Enqueue(expected.back(), target);
    }
    // Posting happens in the background, so the requests may be read only after the flush has seen
    // the queue through.
    ASSERT_TRUE(sender.Flush(std::chrono::seconds(30)));
    std::vector<std::string> bodies;
    for (const std::string& request : server.Requests()) bodies.push_back(ParseRequest(request).body);
    // Posts may overlap and arrive in a different order, so both lists are sorted. Since the
    // twenty bodies differ, a lost report or a doubled one still shows as a mismatch.
    std::sort(bodies.begin(), bodies.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bodies, expected);
    // The server closes every connection after its answer: one per report.
    EXPECT_EQ(server.Connections(), 20);
}

TEST_F(ReportTest, ReportsArePostedSideBySide) {
    testsupport::TestHttpsServer server(s_trusted);
    std::atomic<int> inFlight{0}, mostInFlight{0}, arrived{0};
    server.server().Post("/commonReport/report", [&](const httplib::Request&, httplib::Response& res) {
        const int now = ++inFlight;
        // Raises the recorded maximum without a lock. A failed exchange reloads seen, so the loop
        // ends once this value is stored or a larger one is found: with now 3 and seen 1, another
        // thread storing 4 makes the exchange fail, seen becomes 4 and the loop stops.
        for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {
        }
        // Holding each request for 200 ms makes overlapping posts meet in the handler; instant
        // answers could hide that they ran side by side.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The count goes down before the handler returns, thus before the answer is sent. A sender
        // that waits for each answer therefore never shows two in flight.
        --inFlight;
        ++arrived;
        res.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    ReportTarget target = ReportTarget::FromSettings();
    // Only the host is replaced, and only after Start, when the port can be asked for; the rest of
    // the target comes from the fixture's settings.
    target.host = "localhost:" + std::to_string(server.port());
    // A few go one after another; a backlog goes side by side.
    struct Row {
        int reports;
        int mostInFlight;
    } rows[] = {{static_cast<int>(CReportSender::kOrderedBacklog), 1},
                {static_cast<int>(CReportSender::kOrderedBacklog) + 4 * CReportSender::kPostsAtOnce,
                 CReportSender::kPostsAtOnce}};
    for (const Row& row : rows) {
        // A new sender per row starts with an empty queue. inFlight needs no reset, as the flush
        // of the row before has let its requests finish.
        CReportSender sender;
        arrived = 0;
        mostInFlight = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < row.reports; ++i) sender.Enqueue("r\t", target);
        ASSERT_TRUE(sender.Flush(std::chrono::seconds(30)));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(arrived, row.reports);
        EXPECT_EQ(mostInFlight, row.mostInFlight) << row.reports << " reports";
        if (row.mostInFlight > 1) {
            // Each answer takes at least 0.2 s, and the limit is three quarters of the serial
            // time: 20 reports would need 4 s one by one and must be done within 3 s.
            EXPECT_LT(seconds, row.reports * 0.2 * 0.75) << "one at a time would take " << row.reports * 0.2 << " s";
        }
    }
}

TEST_F(ReportTest, AFewReportsArriveInTheOrderTheyWereRaised) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    CReportSender sender;
    const ReportTarget target = ReportTarget::FromSettings();
    // Exactly kOrderedBacklog reports is the largest number expected to go one after another, so
    // here the arrival order is compared without sorting. One more could start parallel posts.
    for (size_t i = 0; i < CReportSender::kOrderedBacklog; ++i) sender.Enqueue("r" + std::to_string(i) + "\t", target);
    ASSERT_TRUE(sender.Flush(std::chrono::seconds(30)));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), CReportSender::kOrderedBacklog);
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(ParseRequest(requests[i]).body, "r" + std::to_string(i) + "\t");
}

TEST_F(ReportTest, AReportKeepsTheTargetOfTheMomentItWasRaised) {
    RawTlsServer& first = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    ReportClick(1008);
    // Moving the pointer out keeps the first server running and the reference to it valid while
    // StartServer puts the second one in m_server. The click for 1008 may still be waiting at this
    // point, and must go to the first server all the same.
    std::unique_ptr<RawTlsServer> kept = std::move(m_server);
    RawTlsServer& second = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    ReportClick(1009);
    ASSERT_TRUE(DrainReports());
    ASSERT_EQ(first.Requests().size(), 1u);
    ASSERT_EQ(second.Requests().size(), 1u);
    // Index 10 counts from zero, so the click's number is the eleventh of the 17 fields.
    EXPECT_EQ(Fields(ParseRequest(first.Requests()[0]).body)[10], "1008");
    EXPECT_EQ(Fields(ParseRequest(second.Requests()[0]).body)[10], "1009");
}

TEST_F(ReportTest, FlushWithNothingQueuedReturnsAtOnceAndAStoppedSenderDropsReports) {
    CReportSender sender;
    // With a limit of zero there is no time to wait, so success means that the sender already
    // counted as idle.
    EXPECT_TRUE(sender.Flush(std::chrono::milliseconds(0)));
    sender.Shutdown();
    platform::DebugOutputCapture capture;
    // This sender has no spool, so a report raised after Shutdown has nowhere to go: it is noted
    // for the debugger and must not stay in the queue, or the last flush would fail.
    sender.Enqueue("late\t", ReportTarget::FromSettings());
    EXPECT_TRUE(capture.Contains("report dropped"));
    EXPECT_EQ(sender.WaitingCount(), 0u);
    EXPECT_TRUE(sender.Flush(std::chrono::milliseconds(0)));
}

// Offline, reports are lost as before, and the debugger hears of it once per
// run of failures: a report that goes through ends the run.
TEST_F(ReportTest, ARunOfFailedReportsGivesOneDebuggerLine) {
    StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    const ReportTarget reachable = ReportTarget::FromSettings();
    ReportTarget refusing = reachable;
    refusing.host = "localhost:1";  // refuses at once
    // The expected runs: five failures give one line, the success ends that run, then three and
    // two failures form a single second run although a flush lies between them. That makes two
    // lines, not three and not ten.
    const struct {
        const ReportTarget* target;
        int reports;
    } steps[] = {{&refusing, 5}, {&reachable, 1}, {&refusing, 3}, {&refusing, 2}};
    CReportSender sender;
    platform::DebugOutputCapture capture;
    for (const auto& step : steps) {
        for (int i = 0; i < step.reports; ++i) sender.Enqueue("r\t", *step.target);
        // Flushing after each step keeps the outcomes in sequence; otherwise the one success could
        // overlap the failures around it and split the runs differently.
        ASSERT_TRUE(sender.Flush(std::chrono::seconds(30)));
    }
    std::vector<std::string> dropLines;
    for (const std::string& line : capture.Lines())
        if (line.find("usage reports are dropped") != std::string::npos) dropLines.push_back(line);
    ASSERT_EQ(dropLines.size(), 2u);
    EXPECT_NE(dropLines[0].find("connect"), std::string::npos) << dropLines[0];
    EXPECT_EQ(m_server->Requests().size(), 1u);  // nothing kept for later
}

}  // namespace
