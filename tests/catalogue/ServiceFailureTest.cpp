#include <curl/curl.h>

#include "HttpsFixture.h"
#include "catalogue/CHttpClient.h"
#include "catalogue/ServiceFailure.h"

namespace {

class ServiceFailureTransfer : public HttpsFixture {
protected:
    ServiceFailure Get(const std::string& url) {
        CHttpClient client;
        std::string body;
        int rc = client.Get(url, body);
        return ClassifyTransfer(rc, client.responseCode, client.limitCause);
    }
};

// Real transfers: what each fault looks like on the wire, and the words for it.
TEST_F(ServiceFailureTransfer, EachFaultNamesItsCause) {
    server->server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    server->server().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    ASSERT_TRUE(server->Start());
    auto untrusted = UntrustedServer();
    ASSERT_TRUE(untrusted->Start());

    struct Row {
        std::string url;
        ServiceFailureCause cause;
        std::string cli;     // a part of the English line
        std::string player;  // a part of the Chinese phrase
    };
    const Row rows[] = {
        {Url("/ok"), ServiceFailureCause::kNone, "", ""},
        {Url("/gone"), ServiceFailureCause::kHttpStatus, "the service answered HTTP status 404", "HTTP 状态 404"},
        {"https://127.0.0.1:1/", ServiceFailureCause::kRefused, "connection refused by https://127.0.0.1:1/", "拒绝"},
        {untrusted->origin() + "/x", ServiceFailureCause::kCertificateUntrusted, "is not trusted (set ca_file)", "ca_file"},
        {"http://127.0.0.1:1/", ServiceFailureCause::kPlainHttpRefused, "http:// addresses are refused; use https://", "https://"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        ServiceFailure f = Get(row.url);
        EXPECT_EQ(f.cause, row.cause);
        if (row.cause == ServiceFailureCause::kNone) continue;
        EXPECT_NE(DescribeForCli(f, row.url).find(row.cli), std::string::npos) << DescribeForCli(f, row.url);
        EXPECT_NE(DescribeForPlayer(f).find(row.player), std::string::npos) << DescribeForPlayer(f);
    }
}

TEST_F(ServiceFailureTransfer, MissingCaFileNamesTheSetting) {
    ASSERT_TRUE(server->Start());
    Trust(s_dir->path() / "no-such-ca.pem");
    ServiceFailure f = Get(Url("/"));
    EXPECT_EQ(f.cause, ServiceFailureCause::kCertificateUntrusted) << f.curlCode;
    EXPECT_NE(DescribeForCli(f, Url("/")).find("ca_file"), std::string::npos) << DescribeForCli(f, Url("/"));
    EXPECT_NE(DescribeForPlayer(f).find("ca_file"), std::string::npos);
}

// The codes no cheap loopback fault gives, and the status rule.
TEST(ServiceFailureCodes, ClassifiesEveryKnownCode) {
    struct Row {
        int curlCode;
        int status;
        std::string limitCause;
        ServiceFailureCause cause;
    };
    const Row rows[] = {
        {CURLE_OK, 200, "", ServiceFailureCause::kNone},
        {CURLE_OK, 399, "", ServiceFailureCause::kNone},
        {CURLE_OK, 400, "", ServiceFailureCause::kHttpStatus},
        {CURLE_OK, 503, "", ServiceFailureCause::kHttpStatus},
        {CURLE_HTTP_RETURNED_ERROR, 500, "", ServiceFailureCause::kHttpStatus},
        {CURLE_COULDNT_RESOLVE_HOST, 0, "", ServiceFailureCause::kHostNotFound},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, "", ServiceFailureCause::kHostNotFound},
        {CURLE_OPERATION_TIMEDOUT, 0, "", ServiceFailureCause::kTimedOut},
        {CURLE_OPERATION_TIMEDOUT, 200, "the transfer was too slow (under 1 KiB/s for 60 s)", ServiceFailureCause::kTooSlow},
        {CURLE_FILESIZE_EXCEEDED, 200, "the answer is larger than 64 MB (max_answer_mb)", ServiceFailureCause::kTooLarge},
        {CURLE_SSL_CONNECT_ERROR, 0, "", ServiceFailureCause::kTlsFailed},
        {CURLE_SSL_CACERT_BADFILE, 0, "", ServiceFailureCause::kCertificateUntrusted},
        {CURLE_RECV_ERROR, 200, "", ServiceFailureCause::kConnectionLost},
        {CURLE_PARTIAL_FILE, 200, "", ServiceFailureCause::kConnectionLost},
        {CURLE_GOT_NOTHING, 0, "", ServiceFailureCause::kConnectionLost},
        {CURLE_OUT_OF_MEMORY, 0, "", ServiceFailureCause::kOther},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.curlCode);
        ServiceFailure f = ClassifyTransfer(row.curlCode, row.status, row.limitCause);
        EXPECT_EQ(f.cause, row.cause);
        EXPECT_FALSE(DescribeForCli(f, "https://h/").empty());
        EXPECT_FALSE(DescribeForPlayer(f).empty());
    }
    // A named limit is said in its own words, setting included.
    ServiceFailure large = ClassifyTransfer(CURLE_FILESIZE_EXCEEDED, 200, "the answer is larger than 64 MB (max_answer_mb)");
    EXPECT_EQ(DescribeForCli(large, "https://h/"), "the answer is larger than 64 MB (max_answer_mb)");
    // An unreadable answer is set by the caller that parsed it.
    ServiceFailure unreadable;
    unreadable.cause = ServiceFailureCause::kUnreadableAnswer;
    EXPECT_EQ(DescribeForCli(unreadable, "https://h/"), "the answer of https://h/ cannot be read");
}

}  // namespace
