// The service's simulated line: a round trip before the first byte of every
// answer and a paced body. Timings are checked only against lower bounds the
// line guarantees and upper bounds far above them.
#include <gtest/gtest.h>
#include <curl/curl.h>

#include <thread>

#include "platform/AnswerLatency.h"
#include "platform/UrlHost.h"
#include "service/CommandLine.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace {

constexpr int kRoundTripMs = 300;
constexpr int kKbitPerSecond = 800;  // 100 KB/s
constexpr double kBytesPerMs = kKbitPerSecond / 8.0;

struct Timed {
    CURLcode rc = CURLE_FAILED_INIT;
    std::string body;
    double firstByteMs = 0;
    double totalMs = 0;
};

size_t Append(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One request on a fresh connection, with libcurl's own clock of its phases.
Timed Fetch(const std::string& url, const std::string& caFile, const std::string* form) {
    Timed result;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 60000L);
    if (form) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
    result.rc = curl_easy_perform(curl);
    curl_off_t connected = 0, firstByte = 0, total = 0;
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &connected);
    curl_easy_getinfo(curl, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
    curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &total);
    curl_easy_cleanup(curl);
    // From the end of the TLS handshake: the line holds the answer, not the connection.
    result.firstByteMs = static_cast<double>(firstByte - connected) / 1000.0;
    result.totalMs = static_cast<double>(total - connected) / 1000.0;
    return result;
}

TEST(SimulatedLine, HoldsEachAnswerARoundTripAndPacesItsBody) {
    service::testing::RunningService plain;
    service::testing::RunningServiceOptions options;
    options.line = {kRoundTripMs, kKbitPerSecond};
    service::testing::RunningService slow(options);
    ASSERT_TRUE(plain.Start()) << plain.error();
    ASSERT_TRUE(slow.Start()) << slow.error();

    const std::string wholeCatalogue = "gameId=1";
    struct Row {
        const char* path;
        const std::string* form;
    };
    for (Row row : {Row{"/front/toolInfo/list", &wholeCatalogue}, Row{"/files/packages/kz_1003.zip", nullptr},
                    Row{"/front/gameInfo/list", &wholeCatalogue}, Row{"/no/such/address", nullptr}}) {
        SCOPED_TRACE(row.path);
        const Timed expected = Fetch(plain.catalogueUrl() + row.path, plain.caFile().string(), row.form);
        const Timed paced = Fetch(slow.catalogueUrl() + row.path, slow.caFile().string(), row.form);
        ASSERT_EQ(expected.rc, CURLE_OK);
        ASSERT_EQ(paced.rc, CURLE_OK);
        EXPECT_EQ(paced.body, expected.body) << "the line changes no byte";
        EXPECT_GE(paced.firstByteMs, kRoundTripMs) << "the first byte waits a round trip";
        // The first piece of at most 1400 bytes goes out at once; the rest at the rate.
        const double bodyMs = (static_cast<double>(paced.body.size()) - 1400) / kBytesPerMs;
        EXPECT_GE(paced.totalMs, kRoundTripMs + std::max(0.0, bodyMs) * 0.95) << paced.body.size() << " bytes";
        EXPECT_LT(paced.totalMs, kRoundTripMs + 3 * paced.body.size() / kBytesPerMs + 20000);
    }
}

// One line for every answer: two bodies side by side take as long as both one
// after the other, and a new connection pays its two handshake round trips.
TEST(SimulatedLine, AnswersSideBySideShareTheRateAndANewConnectionPaysItsHandshakes) {
    service::testing::RunningServiceOptions options;
    options.line = {kRoundTripMs, kKbitPerSecond};
    service::testing::RunningService slow(options);
    ASSERT_TRUE(slow.Start()) << slow.error();
    const std::string url = slow.catalogueUrl() + "/files/packages/kz_1003.zip";
    const std::string caFile = slow.caFile().string();

    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    double firstMs[2] = {0, 0};
    for (double& ms : firstMs) {
        body.clear();
        ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
        curl_off_t firstByte = 0, connected = 0;
        curl_easy_getinfo(curl, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
        curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &connected);
        ms = static_cast<double>(firstByte - connected) / 1000.0;
    }
    curl_easy_cleanup(curl);
    EXPECT_GE(firstMs[0], 3 * kRoundTripMs) << "a new connection: handshakes and the answer's round trip";
    EXPECT_GE(firstMs[1], kRoundTripMs);
    EXPECT_LT(firstMs[1], 2 * kRoundTripMs) << "the same connection again: one round trip";

    const double aloneMs = Fetch(url, caFile, nullptr).totalMs;
    Timed side[2];
    std::thread other([&] { side[1] = Fetch(url, caFile, nullptr); });
    side[0] = Fetch(url, caFile, nullptr);
    other.join();
    ASSERT_EQ(side[0].rc, CURLE_OK);
    ASSERT_EQ(side[1].rc, CURLE_OK);
    const double bodyMs = static_cast<double>(body.size()) / kBytesPerMs;
    EXPECT_GE(std::max(side[0].totalMs, side[1].totalMs), aloneMs + 0.8 * bodyMs)
        << "two bodies at once take the line's time for both";
}

TEST(SimulatedLine, ParsesRoundTripAndRate) {
    service::CommandLine line;
    std::string error;
    ASSERT_TRUE(line.Parse({"serve", "--state", "/s", "--line", "40,50000"}, error)) << error;
    EXPECT_EQ(line.config.line.roundTripMs, 40);
    EXPECT_EQ(line.config.line.kbitPerSecond, 50000);
    EXPECT_TRUE(line.config.line.active());
    EXPECT_FALSE(service::CommandLine().config.line.active()) << "no line unless asked";
    for (const char* bad : {"40", "40,", ",50000", "-1,50000", "40,5x", "60001,1", "40;50000", ""}) {
        service::CommandLine other;
        EXPECT_FALSE(other.Parse({"serve", "--line", bad}, error)) << bad;
        EXPECT_NE(error.find("RTT_MS,KBIT_S"), std::string::npos) << bad;
    }
    EXPECT_NE(std::string(service::CommandLine::Usage()).find("--line RTT_MS,KBIT_S"), std::string::npos);
}

// The answer time the download lanes space their requests by: the least seen
// from a host, a kept connection's round trip rather than a new one's
// handshakes; a transfer that got no answer tells nothing.
TEST(SimulatedLine, TheLeastAnswerTimeOfAHostIsItsRoundTrip) {
    service::testing::RunningServiceOptions options;
    options.line = {kRoundTripMs, 0};
    service::testing::RunningService slow(options);
    ASSERT_TRUE(slow.Start()) << slow.error();
    const std::string url = slow.catalogueUrl() + "/files/packages/kz_1003.zip";
    const std::string host = platform::UrlHost(url);
    EXPECT_EQ(platform::AnswerLatency(host).count(), 0) << "nothing seen yet";
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, slow.caFile().c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
        platform::NoteAnswerLatency(curl);
    }
    curl_easy_cleanup(curl);
    const auto seen = std::chrono::duration_cast<std::chrono::milliseconds>(platform::AnswerLatency(host));
    EXPECT_GE(seen.count(), kRoundTripMs);
    EXPECT_LT(seen.count(), 2 * kRoundTripMs) << "the second answer, on the kept connection";

    // Nothing listens there: no answer, no time.
    CURL* refused = curl_easy_init();
    const std::string nowhere = "https://127.0.0.1:1/";
    curl_easy_setopt(refused, CURLOPT_URL, nowhere.c_str());
    EXPECT_NE(curl_easy_perform(refused), CURLE_OK);
    platform::NoteAnswerLatency(refused);
    curl_easy_cleanup(refused);
    EXPECT_EQ(platform::AnswerLatency(platform::UrlHost(nowhere)).count(), 0);
    EXPECT_EQ(platform::UrlHost("https://Example.COM/x"), "example.com:443");
    EXPECT_EQ(platform::UrlHost("not an address"), "");
}

}  // namespace
