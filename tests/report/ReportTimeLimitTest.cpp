#include <chrono>

#include "ReportFixture.h"
#include "report/ReportEvents.h"
#include "report/ReportSubmission.h"

using namespace reporttest;
using testsupport::RawTlsServer;

namespace {

double SecondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(ReportTest, ASilentServerEndsThePostAfterFiveSeconds) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::SilentAfterRequest, "");
    bool delivered = true;
    double seconds = SecondsOf([&] { delivered = PostReport("x\t"); });
    EXPECT_FALSE(delivered);
    EXPECT_EQ(server.Requests().size(), 1u);  // it got the report and never answered
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 7.5);
}

TEST_F(ReportTest, AServerThatNeverStartsTlsDoesNotHoldASenderLonger) {
    StartServer(RawTlsServer::Mode::SilentAfterAccept, "");
    double seconds = SecondsOf([] { ReportAppExit(); });
    EXPECT_GE(seconds, 4.5);
    EXPECT_LT(seconds, 7.5);
}

}  // namespace
