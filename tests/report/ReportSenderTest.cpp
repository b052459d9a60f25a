// The background sender: order, one post at a time, flush and shutdown.
#include "ReportFixture.h"
#include "platform/DebugOutput.h"
#include "report/CReportSender.h"
#include "report/ReportEvents.h"
#include "report/ReportSubmission.h"

using namespace reporttest;
using testsupport::RawTlsServer;

namespace {

TEST_F(ReportTest, ReportsArriveOneByOneInTheOrderTheyWereQueued) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    // A sender of its own, apart from the shared instance, so its queue holds just this test's
    // reports.
    CReportSender sender;
    // Must come after StartServer, which writes the server's host into the settings.
    const ReportTarget target = ReportTarget::FromSettings();
    for (int i = 0; i < 20; ++i) sender.Enqueue("r" + std::to_string(i) + "\t", target);
    ASSERT_TRUE(sender.Flush(std::chrono::seconds(30)));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 20u);
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(ParseRequest(requests[i]).body, "r" + std::to_string(i) + "\t");
    // The server serves one connection at a time; the sender opened one per report.
    EXPECT_EQ(server.Connections(), 20);
}

TEST_F(ReportTest, AReportKeepsTheTargetOfTheMomentItWasRaised) {
    RawTlsServer& first = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    ReportClick(1008);
    // Replacing m_server in the next StartServer would destroy the first server while its report
    // may still be queued. Moving the pointer keeps the object in place, so the reference stays
    // valid.
    std::unique_ptr<RawTlsServer> kept = std::move(m_server);
    RawTlsServer& second = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    // The settings name the second server by now, but the report with 1008 must still reach the
    // first.
    ReportClick(1009);
    ASSERT_TRUE(DrainReports());
    ASSERT_EQ(first.Requests().size(), 1u);
    ASSERT_EQ(second.Requests().size(), 1u);
    // Offset 10 is field 11, which holds the number given to ReportClick.
    EXPECT_EQ(Fields(ParseRequest(first.Requests()[0]).body)[10], "1008");
    EXPECT_EQ(Fields(ParseRequest(second.Requests()[0]).body)[10], "1009");
}

TEST_F(ReportTest, FlushWithNothingQueuedReturnsAtOnceAndAStoppedSenderDropsReports) {
    CReportSender sender;
    EXPECT_TRUE(sender.Flush(std::chrono::milliseconds(0)));
    sender.Shutdown();
    platform::DebugOutputCapture capture;
    sender.Enqueue("late\t", ReportTarget::FromSettings());
    // Checked without a flush: the line must have been written by the time Enqueue returns.
    EXPECT_TRUE(capture.Contains("report dropped"));
    EXPECT_EQ(sender.WaitingCount(), 0u);
    // The dropped report must not count as pending, or this call could not succeed with a zero
    // timeout.
    EXPECT_TRUE(sender.Flush(std::chrono::milliseconds(0)));
}

// Offline, reports are lost as before, and the debugger hears of it once per
// run of failures: a report that goes through ends the run.
TEST_F(ReportTest, ARunOfFailedReportsGivesOneDebuggerLine) {
    StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    const ReportTarget reachable = ReportTarget::FromSettings();
    // Copied from the reachable target and changed only in its host, so the failures come from the
    // connection and not from a key or a certificate.
    ReportTarget refusing = reachable;
    refusing.host = "localhost:1";  // refuses at once
    // Five failures give the first line, and the success ends that run. The next three give the
    // second line, and the last two add none, although a Flush lies between them. Eleven reports
    // thus give two lines.
    const struct {
        const ReportTarget* target;
        int reports;
    } steps[] = {{&refusing, 5}, {&reachable, 1}, {&refusing, 3}, {&refusing, 2}};
    CReportSender sender;
    platform::DebugOutputCapture capture;
    for (const auto& step : steps) {
        for (int i = 0; i < step.reports; ++i) sender.Enqueue("r\t", *step.target);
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
