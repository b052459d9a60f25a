// Waits for the real 60-second limit of a catalogue request.
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "HttpsFixture.h"
#include "catalogue/CHttpClient.h"

namespace {

class HttpTimeout : public HttpsFixture {};

TEST_F(HttpTimeout, SilentServerEndsAPostAfterSixtySeconds) {
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    server->server().Post("/silent", [&](const httplib::Request&, httplib::Response&) {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait_for(guard, std::chrono::seconds(90), [&] { return released; });
    });
    ASSERT_TRUE(server->Start());
    CHttpClient client;
    std::string body;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Post(Url("/silent"), "gameId=1", body), CURLE_OPERATION_TIMEDOUT);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(seconds.count(), 59);
    EXPECT_LE(seconds.count(), 65);
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    wake.notify_all();
}

}  // namespace
