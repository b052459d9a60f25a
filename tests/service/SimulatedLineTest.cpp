// The service's simulated line: a round trip before the first byte of every
// answer and a paced body. Timings are checked only against lower bounds the
// line guarantees and upper bounds far above them.
#include <gtest/gtest.h>
#include <curl/curl.h>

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
                    Row{"/front/gameInfo/list", &wholeCatalogue}}) {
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

}  // namespace
