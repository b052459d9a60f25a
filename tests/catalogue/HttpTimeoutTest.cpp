// Waits for the real time limits: 60 seconds for a catalogue request, 30
// seconds without a byte for a download.
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "HttpsFixture.h"
#include "catalogue/CHttpClient.h"
#include "catalogue/DownloadToFile.h"
#include "support/TempDir.h"

namespace {

class HttpTimeout : public HttpsFixture {};

// The server accepts the request but never answers in time, so only the client's total limit can
// end the call.
TEST_F(HttpTimeout, SilentServerEndsAPostAfterSixtySeconds) {
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    server->server().Post("/silent", [&](const httplib::Request&, httplib::Response&) {
        std::unique_lock<std::mutex> guard(lock);
        // The 90 seconds outlast the client's limit, yet let the handler end by itself if nobody
        // wakes it.
        wake.wait_for(guard, std::chrono::seconds(90), [&] { return released; });
    });
    ASSERT_TRUE(server->Start());
    CHttpClient client;
    std::string body;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Post(Url("/silent"), "gameId=1", body), CURLE_OPERATION_TIMEDOUT);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // The cast drops fractions, so 59.9 seconds counts as 59. The upper bound leaves room for a
    // slow machine.
    EXPECT_GE(seconds.count(), 59);
    EXPECT_LE(seconds.count(), 65);
    {
        std::lock_guard<std::mutex> guard(lock);
        // Lets the handler return now, so shutting down the server need not wait for the rest of
        // its 90 seconds.
        released = true;
    }
    wake.notify_all();
}

TEST_F(HttpTimeout, DownloadThatStopsSendingFailsAfterThirtySeconds) {
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    server->server().Get("/stalls.zip", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/zip", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("PK\x03\x04 the first bytes", 20);
            std::unique_lock<std::mutex> guard(lock);
            wake.wait_for(guard, std::chrono::seconds(90), [&] { return released; });
            return false;
        });
    });
    ASSERT_TRUE(server->Start());
    testsupport::TempDir dir;
    auto start = std::chrono::steady_clock::now();
    DownloadResult result = DownloadToFile(Url("/stalls.zip"), {}, dir / "a.zip", nullptr);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(DownloadFailureCause(result), "no answer from " + server->origin() + " in time (timed out)");
    EXPECT_GE(seconds.count(), 29);
    EXPECT_LE(seconds.count(), 40);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.zip"));
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    wake.notify_all();
}

}  // namespace
