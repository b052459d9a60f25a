// The fault modes, per path and for every path, as a libcurl client sees them.
#include <chrono>
#include <thread>

#include "service/HttpsCall.h"
#include "service/ServiceTestEnvironment.h"
#include "support/TempDir.h"

namespace servicetest {
namespace {

using FaultTest = SharedServiceTest;
using Clock = std::chrono::steady_clock;

// Sets a fault on a running service through SetFault, then sends libcurl requests and checks what
// the client is left with: a late answer, a timeout, half a body, a wrong status or a redirect. A
// spec is a mode, for some modes a number, and an optional path after "@"; without a path the
// fault covers every path. The FaultTest cases share one service whose faults the fixture clears
// after each test. The cut, slow and file redirect cases fetch the undamaged file before setting
// their fault, to have something to compare with.
long long MillisSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST_F(FaultTest, DelayAnswersLateOnlyOnItsPath) {
    ASSERT_TRUE(svc().SetFault("delay:700@/front/tag/list"));
    auto start = Clock::now();
    HttpsResult late = Post(Url("/front/tag/list"), "type=2");
    EXPECT_GE(MillisSince(start), 650);
    EXPECT_EQ(late.rc, CURLE_OK);
    EXPECT_EQ(JsonDoc(late.body).Code(), 200);

    // The clock starts again here; otherwise the 700 ms spent on the delayed request would count
    // against the limit below.
    start = Clock::now();
    EXPECT_EQ(Post(Url("/front/gameInfo/list"), "").rc, CURLE_OK);
    // 600 ms is below the configured 700 ms, so a delay that leaked onto this path would fail
    // here.
    EXPECT_LT(MillisSince(start), 600);
}

TEST_F(FaultTest, SilentAcceptsAndNeverAnswersSoTheClientTimesOut) {
    ASSERT_TRUE(svc().SetFault("silent@/front/toolInfo/list"));
    HttpsRequest request;
    request.url = Url("/front/toolInfo/list");
    request.post = true;
    request.body = "gameId=1";
    // The fault sends nothing back, so the client's own limit has to end the wait.
    request.timeoutMs = 800;
    HttpsResult result = Fetch(request);
    EXPECT_EQ(result.rc, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(result.body.empty());
    // Other paths still answer while a request is held.
    EXPECT_EQ(JsonDoc(Post(Url("/front/gameInfo/list"), "").body).Code(), 200);

    // The game-path port plays the same faults.
    ASSERT_TRUE(svc().SetFault("silent@/queryGamePath.htm"));
    HttpsRequest query;
    query.url = svc().gamePathUrl() + "/queryGamePath.htm?callback=JsonpCallBack&GameId=11256";
    query.timeoutMs = 800;
    EXPECT_EQ(Fetch(query).rc, CURLE_OPERATION_TIMEDOUT);
}

// The spec has no path, so it holds every request. The fetch blocks, so it runs on its own thread
// while this one stops the service. Its 30 s timeout is far above the 5 s limit below, so a quick
// return cannot come from the client giving up.
TEST(SilentStopTest, StoppingReleasesHeldRequestsAtOnce) {
    service::testing::RunningService held;
    ASSERT_TRUE(held.Start()) << held.error();
    platform::Settings::Set(held.Settings());
    ASSERT_TRUE(held.SetFault("silent"));
    HttpsResult result;
    std::thread client([&] {
        HttpsRequest request;
        request.url = held.catalogueUrl() + "/front/gameInfo/list";
        request.post = true;
        request.timeoutMs = 30000;
        result = Fetch(request);
    });
    // Gives the request time to arrive and be held. If Stop ran before the client connected, the
    // test would pass without releasing anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    held.Stop();
    // The thread writes result through a reference, so it may be read only after the join.
    client.join();
    EXPECT_LT(MillisSince(start), 5000);
    EXPECT_NE(result.status, 200);
}

TEST_F(FaultTest, CutDropsAFileTransferMidway) {
    const std::string url = Url("/files/packages/kz_1001.zip");
    const std::string whole = Get(url).body;
    // A tiny or empty body would make the comparison of halves below prove almost nothing.
    ASSERT_GT(whole.size(), 1000u);
    ASSERT_TRUE(svc().SetFault("cut@/files/*"));
    HttpsResult cut = Get(url);
    // libcurl reports this when fewer bytes arrive than the answer announced, so the client can
    // tell a cut file from a complete short one.
    EXPECT_EQ(cut.rc, CURLE_PARTIAL_FILE);
    // The half is rounded down: a body of 1001 bytes would be cut to 500.
    EXPECT_EQ(cut.body, whole.substr(0, whole.size() / 2));
    // A catalogue answer can be cut too.
    ASSERT_TRUE(svc().SetFault("cut@/front/gameInfo/list"));
    EXPECT_EQ(Post(Url("/front/gameInfo/list"), "").rc, CURLE_PARTIAL_FILE);
}

TEST_F(FaultTest, SlowSendsAFileInPausedPiecesIntact) {
    const std::string url = Url("/files/packages/kz_1001.zip");
    const std::string whole = Get(url).body;
    ASSERT_GT(whole.size(), 8192u);  // three pieces of 4 KiB, two pauses
    ASSERT_TRUE(svc().SetFault("slow:150@/files/packages/*"));
    const auto start = Clock::now();
    HttpsResult slow = Get(url);
    // Two pauses of 150 ms make 300 ms, and the bound leaves 20 ms of slack. A larger file only
    // adds pauses, so there is no upper bound.
    EXPECT_GE(MillisSince(start), 280);
    EXPECT_EQ(slow.rc, CURLE_OK);
    EXPECT_EQ(slow.body, whole);
}

TEST_F(FaultTest, ServerErrorKeepsTheSuccessBody) {
    ASSERT_TRUE(svc().SetFault("error500@/front/toolInfo/list"));
    HttpsResult result = Post(Url("/front/toolInfo/list"), "gameId=1&isPage=true&pageSize=8&page=1");
    EXPECT_EQ(result.rc, CURLE_OK);
    EXPECT_EQ(result.status, 500);
    JsonDoc doc(result.body);
    EXPECT_EQ(doc.Code(), 200);
    // Eight entries match pageSize=8, so the body is the real page although the HTTP status says
    // failure.
    EXPECT_EQ(doc.DataInts("toolInfoId").size(), 8u);
}

TEST_F(FaultTest, BadJsonForEveryPath) {
    ASSERT_TRUE(svc().SetFault("badjson"));
    for (const char* path : {"/front/gameInfo/list", "/front/tag/list", "/front/userTool/startGameData"}) {
        HttpsResult result = Post(Url(path), "gameId=1&toolInfoIds=1001&type=1");
        EXPECT_EQ(result.rc, CURLE_OK) << path;
        EXPECT_EQ(result.status, 200) << path;
        // The transfer and the status both look good, so only parsing the body reveals this fault.
        EXPECT_FALSE(JsonDoc(result.body)) << path;
    }
}

TEST_F(FaultTest, RedirectedPostArrivesWithItsBody) {
    ASSERT_TRUE(svc().SetFault("redirect@/front/toolInfo/list"));
    HttpsRequest plain;
    plain.url = Url("/front/toolInfo/list");
    plain.post = true;
    plain.body = "gameId=1&isPage=true&pageSize=8&page=2";
    plain.followRedirects = false;
    HttpsResult first = Fetch(plain);
    EXPECT_EQ(first.status, 302);

    // Only the redirect flag differs from the first request. After a 302 libcurl turns a POST into
    // a GET unless told otherwise, so the form reaches the new path only if Fetch keeps the
    // method.
    HttpsRequest followed = plain;
    followed.followRedirects = true;
    HttpsResult result = Fetch(followed);
    ASSERT_EQ(result.rc, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.effectiveUrl, Url("/redirected/front/toolInfo/list"));
    JsonDoc doc(result.body);
    EXPECT_EQ(doc.Code(), 200);
    EXPECT_EQ(doc.DataInts("toolInfoId").front(), 1009);  // page 2: the form body came along
    // Nine pages of eight mean 65 to 72 entries in all, so pageSize survived the redirect as well.
    EXPECT_EQ(doc.Pages(), 9);
}

TEST_F(FaultTest, RedirectedFileDownloadArrives) {
    const std::string whole = Get(Url("/files/icons/tool_1002.png")).body;
    ASSERT_TRUE(svc().SetFault("redirect@/files/*"));
    HttpsResult result = Get(Url("/files/icons/tool_1002.png"));
    EXPECT_EQ(result.rc, CURLE_OK);
    EXPECT_EQ(result.body, whole);
}

TEST_F(FaultTest, BadFaultSpecsAreRefused) {
    // Each spec breaks another rule: nothing at all, an unknown mode, a delay that is no number, a
    // number on silent, a count of zero, a path without its leading slash, and "@" with no path
    // after it.
    for (const char* faultText : {"", "sluggish", "delay:abc", "silent:5", "cut:0", "delay:10@nopath", "silent@"})
        EXPECT_FALSE(svc().SetFault(faultText)) << faultText;
}

// Verification fails during the TLS handshake, before any HTTP request is sent. The report body
// therefore never leaves the client, and the list of reports stays empty.
TEST(UntrustedCertificateTest, EveryRequestFailsVerificationAndNoReportArrives) {
    service::testing::RunningServiceOptions options;
    options.untrustedCert = true;
    service::testing::RunningService untrusted(options);
    ASSERT_TRUE(untrusted.Start()) << untrusted.error();
    platform::Settings::Set(untrusted.Settings());
    HttpsResult catalogue = Post(untrusted.catalogueUrl() + "/front/gameInfo/list", "");
    EXPECT_EQ(catalogue.rc, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(Get(untrusted.gamePathUrl() + "/queryGamePath.htm?callback=cb&GameId=11256").rc,
              CURLE_PEER_FAILED_VERIFICATION);
    HttpsRequest report;
    report.url = untrusted.reportUrl();
    report.post = true;
    report.body = "x\t";
    EXPECT_EQ(Fetch(report).rc, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(untrusted.Reports().empty());
}

}  // namespace
}  // namespace servicetest
