// The bounds on what one transfer may cost, against a loopback server: answers
// and packages over their byte limits (announced or counted as they arrive),
// a trickle and a stall. Each refusal names its limit and leaves no file.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "HttpsFixture.h"
#include "catalogue/CHttpClient.h"
#include "catalogue/DownloadToFile.h"
#include "catalogue/GamePathQuery.h"
#include "platform/DebugOutput.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kChunk = 64 * 1024;
// Even an "endless" body ends here, so that a lost limit fails the test
// instead of filling the machine.
constexpr size_t kEndlessCap = 256 * kMiB;

std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
    return bytes;
}

// The largest size the partial file had while the transfer ran.
struct PartWatcher : IDownloadProgressSink {
    explicit PartWatcher(fs::path part) : part(std::move(part)) {}
    int32_t on_download_progress(int64_t, int64_t) override {
        std::error_code ec;
        const auto size = fs::file_size(part, ec);
        if (!ec && size > peak) peak = size;
        return 0;
    }
    fs::path part;
    uintmax_t peak = 0;
};

class TransferLimits : public HttpsFixture {
protected:
    void SetUp() override {
        HttpsFixture::SetUp();
        SetLimits("1", "1");
    }
    void TearDown() override {
        stop = true;
        HttpsFixture::TearDown();
    }
    static void SetLimits(const std::string& answerMb, const std::string& packageMb) {
        platform::Settings settings = platform::Settings::Get();
        settings.max_answer_mb = answerMb;
        settings.max_package_mb = packageMb;
        platform::Settings::Set(settings);
    }
    // The address with a user and password, which no line may show.
    std::string SecretUrl(const std::string& path) const {
        return "https://user:secret@localhost:" + std::to_string(server->port()) + path;
    }
    std::string RedactedUrl(const std::string& path) const {
        return "https://***@localhost:" + std::to_string(server->port()) + path;
    }

    // `bytes` with a Content-Length, and the same without one (chunked).
    void ServeSized(const std::string& path, size_t size) {
        const std::string bytes = Bytes(size);
        auto sized = [bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes, "application/octet-stream");
        };
        auto chunked = [bytes](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [bytes](size_t offset, httplib::DataSink& sink) {
                if (offset >= bytes.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(bytes.data() + offset, std::min(kChunk, bytes.size() - offset));
            });
        };
        server->server().Get(path, sized);
        server->server().Post(path, sized);
        server->server().Get(path + "/chunked", chunked);
        server->server().Post(path + "/chunked", chunked);
    }
    // A body that never ends (up to the cap), as fast as the line takes it.
    void ServeEndless(const std::string& path) {
        auto endless = [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk = Bytes(kChunk);
                if (offset >= kEndlessCap || stop) return false;
                return sink.write(chunk.data(), chunk.size());
            });
        };
        server->server().Get(path, endless);
        server->server().Post(path, endless);
    }
    // 64 bytes every 100 ms: alive, but far under 1 KiB/s.
    void ServeTrickle(const std::string& path) {
        server->server().Get(path, [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/zip", [this](size_t offset, httplib::DataSink& sink) {
                if (stop || offset > 64 * 1024) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                static const std::string piece = "PK" + std::string(62, '0');
                return sink.write(piece.data(), piece.size());
            });
        });
    }
    // A few bytes, then nothing until the test ends.
    void ServeStall(const std::string& path) {
        server->server().Get(path, [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/zip", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) return sink.write("PK\x03\x04 the first bytes", 20);
                for (int i = 0; i < 200 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return false;
            });
        });
    }

    TempDir dir;
    std::atomic<bool> stop{false};
};

TEST_F(TransferLimits, AnAnswerOverTheLimitEndsWithTheLimitNamedAndNoMoreThanItHeld) {
    ServeSized("/over", kMiB + 1);
    ServeSized("/exact", kMiB);
    ServeEndless("/endless");
    ASSERT_TRUE(server->Start());
    const std::string cause = "the answer is larger than 1 MB (max_answer_mb)";
    struct Row {
        std::string path;
        bool post;
        int rc;
        size_t bodyAtMost;
    };
    const Row rows[] = {
        {"/over", true, CURLE_FILESIZE_EXCEEDED, 0},  // announced: not a byte is read
        {"/over", false, CURLE_FILESIZE_EXCEEDED, 0},
        {"/over/chunked", true, CURLE_FILESIZE_EXCEEDED, kMiB},
        {"/endless", true, CURLE_FILESIZE_EXCEEDED, kMiB},
        {"/endless", false, CURLE_FILESIZE_EXCEEDED, kMiB},
        {"/exact", true, CURLE_OK, kMiB},
        {"/exact/chunked", false, CURLE_OK, kMiB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + (row.post ? " POST" : " GET"));
        platform::DebugOutputCapture capture;
        CHttpClient client;
        std::string body = "kept";
        const int rc = row.post ? client.Post(SecretUrl(row.path), "gameId=1", body) : client.Get(SecretUrl(row.path), body);
        EXPECT_EQ(rc, row.rc);
        EXPECT_EQ(client.responseCode, 200);
        EXPECT_EQ(body.substr(0, 4), "kept") << "the answer is appended";
        EXPECT_LE(body.size() - 4, row.bodyAtMost);
        if (row.rc == CURLE_OK) {
            EXPECT_EQ(body.size() - 4, kMiB);
            EXPECT_EQ(client.limitCause, "");
            EXPECT_TRUE(capture.Lines().empty());
        } else {
            EXPECT_EQ(client.limitCause, cause);
            EXPECT_EQ(capture.Lines(), std::vector<std::string>{cause + ": " + RedactedUrl(row.path)});
        }
    }
}

TEST_F(TransferLimits, AnEndlessGamePathAnswerFindsNoFolderAndSaysWhy) {
    ServeEndless("/queryGamePath.htm");
    ASSERT_TRUE(server->Start());
    platform::Settings settings = platform::Settings::Get();
    settings.gamepath_url = SecretUrl("");
    platform::Settings::Set(settings);
    platform::DebugOutputCapture capture;
    CHttpClient client;
    EXPECT_EQ(QueryGamePath(client, "11256"), u"");
    EXPECT_EQ(client.limitCause, "the answer is larger than 1 MB (max_answer_mb)");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0], client.limitCause + ": " +
                                      RedactedUrl("/queryGamePath.htm?callback=JsonpCallBack&GameId=11256"));
}

TEST_F(TransferLimits, APackageOverTheLimitFailsBeforeOrAtTheLimitAndLeavesNoFile) {
    ServeSized("/over.zip", kMiB + 1);
    ServeSized("/exact.zip", kMiB);
    ServeEndless("/endless.zip");
    ASSERT_TRUE(server->Start());
    const std::string cause = "the package is larger than 1 MB (max_package_mb)";
    struct Row {
        std::string path;
        bool fails;
        uintmax_t peakAtMost;  // bytes the partial file ever held
    };
    const Row rows[] = {
        {"/over.zip", true, 0},  // announced: nothing is written
        {"/over.zip/chunked", true, kMiB},
        {"/endless.zip", true, kMiB},
        {"/exact.zip", false, kMiB},
        {"/exact.zip/chunked", false, kMiB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const fs::path file = dir / "a.zip";
        PartWatcher watcher(dir / "a.zip.part");
        DownloadResult result = DownloadToFile(Url(row.path), {}, file, &watcher);
        EXPECT_LE(watcher.peak, row.peakAtMost);
        EXPECT_FALSE(fs::exists(dir / "a.zip.part"));
        if (!row.fails) {
            EXPECT_TRUE(result.success);
            EXPECT_EQ(fs::file_size(file), kMiB);
            EXPECT_EQ(result.limitCause, "");
            fs::remove(file);
            continue;
        }
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.code, CURLE_FILESIZE_EXCEEDED);
        EXPECT_EQ(DownloadFailureCause(result, Url(row.path)), cause);
        EXPECT_FALSE(IsTransientFailure(result)) << "a retry would fetch the same bytes";
        EXPECT_FALSE(fs::exists(file));
    }

    // Kept for a resume, the partial file holds at most the limit.
    DownloadOptions keep;
    keep.keepPartial = true;
    DownloadResult kept = DownloadToFile(Url("/endless.zip"), {}, dir / "b.zip", nullptr, keep);
    EXPECT_EQ(kept.code, CURLE_FILESIZE_EXCEEDED);
    EXPECT_GT(fs::file_size(dir / "b.zip.part"), 0u);
    EXPECT_LE(fs::file_size(dir / "b.zip.part"), kMiB);
}

TEST_F(TransferLimits, AResumedPackageCountsTheBytesAlreadyThere) {
    const std::string whole = Bytes(kMiB + kMiB / 4);
    server->server().Get("/big.zip", [whole](const httplib::Request&, httplib::Response& res) {
        res.set_content(whole, "application/zip");  // answers a range with 206
    });
    ASSERT_TRUE(server->Start());
    const std::string already = whole.substr(0, kMiB - 1000);
    testsupport::WriteFile(dir / "big.zip.part", already);
    DownloadOptions resume;
    resume.resume = true;
    resume.keepPartial = true;
    DownloadResult result = DownloadToFile(Url("/big.zip"), {}, dir / "big.zip", nullptr, resume);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.httpStatus, 206);
    EXPECT_EQ(DownloadFailureCause(result, ""), "the package is larger than 1 MB (max_package_mb)");
    EXPECT_TRUE(testsupport::ReadFile(dir / "big.zip.part") == already) << "refused before a byte was added";

    SetLimits("1", "2");
    resume.limit = PackageLimit();
    result = DownloadToFile(Url("/big.zip"), {}, dir / "big.zip", nullptr, resume);
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(testsupport::ReadFile(dir / "big.zip") == whole);
}

TEST_F(TransferLimits, ATrickleEndsAsTooSlowAndAStallAsATimeout) {
    ServeTrickle("/trickle.zip");
    ServeStall("/stall.zip");
    ASSERT_TRUE(server->Start());
    struct Row {
        std::string path;
        long stallSeconds;
        long slowWindowSeconds;
        std::string cause;
    };
    const Row rows[] = {
        {"/trickle.zip", 30, 2, "the transfer was too slow (under 1 KiB/s for 2 s)"},
        {"/stall.zip", 1, 60, "no answer from " + server->origin() + " in time (timed out)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        DownloadOptions options;
        options.stallSeconds = row.stallSeconds;
        options.slowWindowSeconds = row.slowWindowSeconds;
        DownloadResult result = DownloadToFile(Url(row.path), {}, dir / "t.zip", nullptr, options);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.code, CURLE_OPERATION_TIMEDOUT);
        EXPECT_EQ(DownloadFailureCause(result, Url(row.path)), row.cause);
        EXPECT_TRUE(IsTransientFailure(result)) << "retries keep their rules";
        EXPECT_FALSE(fs::exists(dir / "t.zip"));
        EXPECT_FALSE(fs::exists(dir / "t.zip.part"));
    }
}

TEST(FailureCause, AnAddressInACauseCarriesNoPassword) {
    testsupport::TempDir dir;
    DownloadResult refused = DownloadToFile("http://user:pw@host/a.zip", {}, dir / "a.zip", nullptr);
    EXPECT_EQ(DownloadFailureCause(refused), "http:// addresses are refused; use https:// (http://***@host/a.zip)");
    DownloadResult unreached = DownloadToFile("https://user:pw@127.0.0.1:1/a.zip", {}, dir / "a.zip", nullptr);
    EXPECT_EQ(DownloadFailureCause(unreached), "connection refused by https://127.0.0.1:1");
}

}  // namespace
