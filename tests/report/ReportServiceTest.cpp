/*
 * Drives the report functions and the sender against a running service and checks what that
 * service has stored. The tests copy the service's host, key and CA file into a fake machine's
 * settings, raise reports, flush the sender and then read the service's list. The flush must come
 * before the reading, because queued reports are posted in the background. PostReport is the
 * direct way that skips the queue, and its result is checked as well. The last test passes a spool
 * folder from one sender to the next to show that a quick exit loses nothing.
 */
#include <algorithm>
// The reports against the stand-in service, which checks every signature.
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "report/CReportSender.h"
#include "report/ReportEvents.h"
#include "report/ReportSubmission.h"
#include "service/testing/RunningService.h"
#include "support/FakeMachine.h"
#include "support/TempDir.h"

namespace {

TEST(ReportService, AcceptsSignedReportsUnderBothCodePages) {
    service::testing::RunningService svc;
    ASSERT_TRUE(svc.Start()) << svc.error();
    testsupport::FakeMachine machine;
    for (const char* codePage : {"UTF-8", "CP936"}) {
        // Only the fields that lead to the service are copied, so the machine keeps its own prefix
        // and store while the code page changes with each round.
        machine.ChangeSettings([&](platform::Settings& s) {
            platform::Settings served = svc.Settings();
            s.report_host = served.report_host;
            s.signing_key = served.signing_key;
            s.ca_file = served.ca_file;
            s.codepage = codePage;
        });
        // The service lives through both rounds and keeps its reports, so each round counts from
        // here: the first goes from 0 to 2, the second from 2 to 4.
        size_t before = svc.Reports().size();
        ReportAppStart();
        // The name is encoded after the code page has been set, so the same three characters are
        // passed as 9 bytes under UTF-8 and as 6 under CP936.
        ReportPatchOn(platform::WideToAnsi(u"鬼剑士"));
        ASSERT_TRUE(CReportSender::GetInstance().Flush(std::chrono::seconds(30)));
        auto reports = svc.Reports();
        ASSERT_EQ(reports.size(), before + 2) << codePage;
        // Posted side by side, the two may arrive in either order.
        const auto patchOn = std::find_if(reports.begin() + static_cast<long>(before), reports.end(), [](const auto& r) {
            // These bytes hold the name in UTF-8 and are expected in both rounds, so a name given
            // in CP936 has to be converted before it is sent.
            return r.body.find("\t1\xE3\x80\x81\xE9\xAC\xBC\xE5\x89\x91\xE5\xA3\xAB\t") != std::string::npos;
        });
        ASSERT_NE(patchOn, reports.end()) << codePage;
        // The signature is computed again from the body as received, so a body changed between
        // signing and sending would not match its header.
        EXPECT_EQ(patchOn->Header("sign"), ReportSignature(patchOn->body, svc.signingKey()));
    }
}

// Every sender with the switch off and on: off, the service hears nothing and no
// machine id is made; on (the default), the reports arrive and the id is kept.
TEST(ReportService, ReportsOffSendNothingAndMakeNoMachineId) {
    service::testing::RunningService svc;
    ASSERT_TRUE(svc.Start()) << svc.error();
    testsupport::FakeMachine machine;
    // The flush is part of the lambda, so the checks after each call see a finished queue. A
    // failed ASSERT inside it leaves only the lambda, not the test.
    auto raiseEverySender = [] {
        ReportAppStart();
        ReportAppExit();
        ReportJoinGroup();
        ReportClick(1008);
        ReportClearDone();
        ReportPatchOn("a");
        ReportPatchOff("a");
        ReportSearch("a");
        ReportDownloadStart("a");
        ReportInstallResult("a", true);
        ReportTagSelect("a");
        ASSERT_TRUE(CReportSender::GetInstance().Flush(std::chrono::seconds(30)));
    };
    // Different words and letter cases must all count as off.
    for (const char* off : {"false", "No", "0"}) {
        machine.ChangeSettings([&](platform::Settings& s) {
            platform::Settings served = svc.Settings();
            s.report_host = served.report_host;
            s.signing_key = served.signing_key;
            s.ca_file = served.ca_file;
            s.reports = off;
        });
        raiseEverySender();
        EXPECT_FALSE(PostReport("x\t")) << off;
        EXPECT_TRUE(svc.Reports().empty()) << off;
        // The machine and its store are shared by all rounds, so the off rounds have to come
        // first: once a round with reports on has written the id, this check could no longer pass.
        EXPECT_EQ(machine.ReadStore().find("unique_guid"), std::string::npos) << off << ": " << machine.ReadStore();
    }
    machine.ChangeSettings([&](platform::Settings& s) { s.reports = platform::Settings::Defaults().reports; });
    raiseEverySender();
    // One report for each of the eleven calls in raiseEverySender; a call added there changes this
    // number.
    EXPECT_EQ(svc.Reports().size(), 11u);
    EXPECT_NE(machine.ReadStore().find("unique_guid"), std::string::npos) << machine.ReadStore();
}

TEST(ReportService, AWrongKeyIsRefusedButStillDelivered) {
    service::testing::RunningService svc;
    ASSERT_TRUE(svc.Start()) << svc.error();
    testsupport::FakeMachine machine;
    machine.ChangeSettings([&](platform::Settings& s) {
        // Here the service's settings are taken over whole, so the machine's own prefix and store
        // file must be put back; without that the test would work on the service's paths.
        s = svc.Settings();
        s.wineprefix = machine.prefix().string();
        s.registry_file = machine.storeFile().string();
        s.signing_key = "WRONGKEY000000000000";
    });
    // A true result means that an answer came back, not that the report was accepted. The empty
    // list below shows the refusal.
    EXPECT_TRUE(PostReport("x\t"));  // the service answers with an error status
    EXPECT_TRUE(svc.Reports().empty());
}

}  // namespace

// On a line whose answers take a round trip, waiting reports would hold the
// exit for one: they wait in the spool at once, and the next start sends each.
TEST(ReportService, OnASlowLineTheExitLeavesWaitingReportsToTheSpool) {
    service::testing::RunningServiceOptions options;
    options.line = {300, 0};
    service::testing::RunningService svc(options);
    ASSERT_TRUE(svc.Start()) << svc.error();
    testsupport::FakeMachine machine;
    machine.ChangeSettings([&](platform::Settings& s) {
        platform::Settings served = svc.Settings();
        s.report_host = served.report_host;
        s.signing_key = served.signing_key;
        s.ca_file = served.ca_file;
    });
    testsupport::TempDir spoolDir;
    const auto spool = spoolDir.path() / "reports";
    constexpr int kWaiting = 6;
    {
        CReportSender sender(spool);
        // One answer tells how long the service takes.
        sender.Enqueue("first\t", ReportTarget::FromSettings());
        ASSERT_TRUE(sender.Flush(std::chrono::seconds(30)));
        for (int i = 0; i < kWaiting; ++i) sender.Enqueue("waiting " + std::to_string(i) + "\t", ReportTarget::FromSettings());
        const auto start = std::chrono::steady_clock::now();
        sender.Shutdown();
        const auto took = std::chrono::steady_clock::now() - start;
        // Those already on their way get their moment; the rest are kept.
        const size_t kept = sender.SpooledCount(), arrived = svc.Reports().size() - 1;
        // The report sent first is taken off the arrived count, so both numbers speak of the six
        // waiting ones: if two got through, four must be in the spool.
        EXPECT_EQ(kept + arrived, static_cast<size_t>(kWaiting)) << "none lost";
        // At most kPostsAtOnce reports can be on their way when the exit begins, so at least the
        // others have to be found in the spool.
        EXPECT_GE(kept, static_cast<size_t>(kWaiting - CReportSender::kPostsAtOnce));
        EXPECT_LT(took, std::chrono::milliseconds(300) + CReportSender::kExitWait);
    }
    {
        // Nothing is enqueued here: the new sender finds the reports in the folder by itself, and
        // its flush also waits for those.
        CReportSender next(spool);
        ASSERT_TRUE(next.Flush(std::chrono::seconds(30)));
        EXPECT_EQ(next.SpooledCount(), 0u);
    }
    std::vector<std::string> bodies;
    for (const auto& report : svc.Reports()) bodies.push_back(report.body);
    std::sort(bodies.begin(), bodies.end());
    std::vector<std::string> expected = {"first\t"};
    for (int i = 0; i < kWaiting; ++i) expected.push_back("waiting " + std::to_string(i) + "\t");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(bodies, expected) << "each once";
}
