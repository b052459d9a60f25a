#include <curl/curl.h>

#include <vector>

#include "HttpsFixture.h"
#include "catalogue/DownloadToFile.h"
#include "support/SmallDisk.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Keeps each progress report as a (total, now) pair and can stop the transfer by returning
// non-zero. With abortAfter at 1, a report of now = 0 returns 0 and goes on, while the first
// report with now of 1 or more returns 1. The default of -1 lets the transfer run to its end.
struct RecordingSink : IDownloadProgressSink {
    int32_t on_download_progress(int64_t total, int64_t now) override {
        calls.emplace_back(total, now);
        return abortAfter >= 0 && now >= abortAfter ? 1 : 0;
    }
    std::vector<std::pair<int64_t, int64_t>> calls;
    int64_t abortAfter = -1;
};

class Download : public HttpsFixture {
protected:
    void ServeBytes(const std::string& path, const std::string& bytes) {
        // The handler holds its own copy of the bytes, because it runs after this function has
        // returned and a temporary passed by the caller is gone.
        server->server().Get(path, [bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes, "application/zip");
        });
    }
    TempDir dir;
};

TEST_F(Download, WritesTheBodyAndReportsProgress) {
    std::string payload(3 * 1024 * 1024, '\0');
    // The bytes step by 7 and wrap at 256 (0, 7, 14, ... 252, 3), so the payload holds all byte
    // values, NUL and line ends included. Stopping at a NUL or translating newlines would
    // therefore show up in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    ServeBytes("/packages/a.zip", payload);
    std::string userAgent, extra;
    server->server().Get("/ua", [&](const httplib::Request& req, httplib::Response& res) {
        userAgent = req.get_header_value("User-Agent");
        extra = req.get_header_value("X-Extra");
        res.set_content("x", "text/plain");
    });
    ASSERT_TRUE(server->Start());
    // An earlier file sits at the target, so success has to mean replacing it, not refusing or
    // appending.
    testsupport::WriteFile(dir / "a.zip", "old content that is longer than nothing");
    RecordingSink sink;
    DownloadResult result = DownloadToFile(Url("/packages/a.zip"), {}, dir / "a.zip", &sink);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.errorText, "");
    EXPECT_EQ(ReadFile(dir / "a.zip"), payload);
    ASSERT_FALSE(sink.calls.empty());
    // The last report must show a finished transfer: 3145728 of 3145728 bytes.
    EXPECT_EQ(sink.calls.back(), std::make_pair(int64_t(payload.size()), int64_t(payload.size())));

    ASSERT_TRUE(DownloadToFile(Url("/ua"), {"X-Extra: yes"}, dir / "ua", nullptr).success);
    // The caller passed only X-Extra, so the browser-like User-Agent is added by DownloadToFile
    // itself.
    EXPECT_NE(userAgent.find("Chrome/32.0.1664.3"), std::string::npos);
    EXPECT_EQ(extra, "yes");
}

TEST_F(Download, ErrorStatusFailsAndLeavesTheFileAsItWas) {
    for (int status : {404, 500, 302}) {
        server->server().Get("/" + std::to_string(status), [status](const httplib::Request&, httplib::Response& res) {
            res.status = status;  // a 302 without a Location is final too
            res.set_content("no such package", "text/plain");
        });
    }
    ASSERT_TRUE(server->Start());
    testsupport::WriteFile(dir / "kept.zip", "the earlier archive");
    for (int status : {404, 500, 302}) {
        SCOPED_TRACE(status);
        DownloadResult result = DownloadToFile(Url("/" + std::to_string(status)), {}, dir / "kept.zip", nullptr);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.code, CURLE_HTTP_RETURNED_ERROR);
        EXPECT_EQ(result.httpStatus, status);
        EXPECT_EQ(DownloadFailureCause(result), "the service answered HTTP status " + std::to_string(status));
        EXPECT_EQ(ReadFile(dir / "kept.zip"), "the earlier archive");
        EXPECT_FALSE(std::filesystem::exists(dir / "kept.zip.part"));
    }
}

TEST_F(Download, OtherSchemesAreRefusedWithoutATransfer) {
    testsupport::WriteFile(dir / "local", "local bytes");
    for (const std::string& url : std::vector<std::string>{"http://127.0.0.1:1/a.zip", "file://" + (dir / "local").string(), "ftp://h/a.zip", "a.zip"}) {
        SCOPED_TRACE(url);
        DownloadResult result = DownloadToFile(url, {}, dir / "out.zip", nullptr);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.code, CURLE_UNSUPPORTED_PROTOCOL);
        const std::string cause = url.rfind("http://", 0) == 0 ? "http:// addresses are refused; use https:// (" + url + ")"
                                                              : url + " is not an https:// address";
        EXPECT_EQ(DownloadFailureCause(result), cause);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.zip"));
    }
}

TEST_F(Download, AFullDiskFailsAsNoSpaceAndLeavesNothing) {
    testsupport::SmallDisk disk(256 * 1024);
    if (!disk.available()) GTEST_SKIP() << disk.why();
    ServeBytes("/big.zip", std::string(1024 * 1024, 'z'));
    ASSERT_TRUE(server->Start());
    DownloadResult result = DownloadToFile(Url("/big.zip"), {}, disk / "big.zip", nullptr);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(DownloadFailureCause(result), "no space left");
    EXPECT_TRUE(std::filesystem::is_empty(disk.path())) << "the partial file is deleted";
}

TEST_F(Download, AbortingSinkEndsTheTransferAndLeavesNoFile) {
    ServeBytes("/big.zip", std::string(8 * 1024 * 1024, 'z'));
    ASSERT_TRUE(server->Start());
    RecordingSink sink;
    // Stops at the first report that shows a received byte. The 8 MB body makes it likely that
    // most of the transfer is still ahead at that point.
    sink.abortAfter = 1;
    DownloadResult result = DownloadToFile(Url("/big.zip"), {}, dir / "big.zip", &sink);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(result.errorText, curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));
    EXPECT_FALSE(std::filesystem::exists(dir / "big.zip"));
    EXPECT_FALSE(std::filesystem::exists(dir / "big.zip.part"));
}

TEST_F(Download, UntrustedCertificateDeliversNothing) {
    auto untrusted = UntrustedServer();
    untrusted->server().Get("/a.zip", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "application/zip");
    });
    ASSERT_TRUE(untrusted->Start());
    DownloadResult result = DownloadToFile(untrusted->origin() + "/a.zip", {}, dir / "a.zip", nullptr);
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.code == CURLE_PEER_FAILED_VERIFICATION || result.code == CURLE_SSL_CACERT);
    EXPECT_EQ(DownloadFailureCause(result), "the certificate of " + untrusted->origin() + " is not trusted (set ca_file)");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.zip"));
}

// The parent folder does not exist, so the file cannot be opened. The handler's flag staying false
// proves that this is found out before the request is sent.
TEST_F(Download, UnwritablePathFailsClearlyWithoutATransfer) {
    bool reached = false;
    server->server().Get("/a.zip", [&](const httplib::Request&, httplib::Response&) { reached = true; });
    ASSERT_TRUE(server->Start());
    DownloadResult result = DownloadToFile(Url("/a.zip"), {}, dir / "no-folder" / "a.zip", nullptr);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.code, CURLE_WRITE_ERROR);
    EXPECT_FALSE(result.errorText.empty());
    EXPECT_FALSE(reached);
}

}  // namespace
