/*
 * Pins down what callers of CHttpClient may rely on, using real HTTPS requests on loopback. Get
 * and Post return libcurl's code for the transfer, put the HTTP status in responseCode and append
 * the reply to the caller's string. An error status is thus a successful transfer, while a failed
 * connection or handshake shows in the return code with responseCode at 0. Handlers record what
 * arrived, so the form can be compared byte for byte.
 */
#include <curl/curl.h>

#include <atomic>

#include "HttpsFixture.h"
#include "catalogue/CHttpClient.h"
#include "catalogue/CHttpParamMaker.h"

namespace {

class HttpClient : public HttpsFixture {};

TEST_F(HttpClient, PostSendsTheFormBytesUnchanged) {
    std::string received, contentType, method;
    server->server().Post("/front/toolInfo/list", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.body;
        contentType = req.get_header_value("Content-Type");
        method = req.method;
        res.set_content(R"({"code":200})", "application/json");
    });
    ASSERT_TRUE(server->Start());
    CHttpParamMaker form;
    form.AddParam("gameId", 7);
    // The three high bytes are one UTF-8 character. They and the space must arrive raw, while &
    // and = inside the value become %26 and %3D, or the server would see an extra pair.
    form.AddParam("toolName", "\xE9\xAC\xBC a&b=c");
    CHttpClient client;
    // Text already in the string has to survive, since the reply is appended; a caller that reuses
    // a string must clear it first.
    std::string body = "kept:";
    EXPECT_EQ(client.Post(Url("/front/toolInfo/list"), form.GetParamString(), body), CURLE_OK);
    EXPECT_EQ(client.responseCode, 200);
    EXPECT_EQ(body, R"(kept:{"code":200})");
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(received, "gameId=7&toolName=\xE9\xAC\xBC a%26b%3Dc") << "only what would change the form is escaped";
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
}

TEST_F(HttpClient, LongFormIsSentWhole) {
    std::string received;
    // A content reader: the server library caps ordinary form bodies at 8 KB.
    server->server().Post("/p", [&](const httplib::Request&, httplib::Response&,
                                    const httplib::ContentReader& reader) {
        // Called once per piece of the body; returning true asks for the next piece.
        reader([&](const char* data, size_t length) {
            received.append(data, length);
            return true;
        });
    });
    ASSERT_TRUE(server->Start());
    // 30012 bytes in all, well beyond the 8 KB limit and too long for a single small buffer.
    std::string form = "toolInfoIds=" + std::string(30000, '1');
    CHttpClient client;
    std::string body;
    EXPECT_EQ(client.Post(Url("/p"), form, body), CURLE_OK);
    EXPECT_EQ(client.responseCode, 200);
    // Compared with EXPECT_TRUE so that a mismatch prints two lengths and not two 30 KB strings.
    EXPECT_TRUE(received == form) << "received " << received.size() << " of " << form.size() << " bytes";
}

// By default libcurl turns a POST into a GET when it follows a 302. The client has to override
// that, and /new has only a Post handler, so a GET would miss it.
TEST_F(HttpClient, RedirectedPostStaysAPostWithTheSameBody) {
    std::string method, received;
    server->server().Post("/old", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/new", 302);
    });
    server->server().Post("/new", [&](const httplib::Request& req, httplib::Response& res) {
        method = req.method;
        received = req.body;
        res.set_content("moved", "text/plain");
    });
    ASSERT_TRUE(server->Start());
    CHttpClient client;
    std::string body;
    EXPECT_EQ(client.Post(Url("/old"), "gameId=7&type=2", body), CURLE_OK);
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(received, "gameId=7&type=2");
    EXPECT_EQ(body, "moved");
    EXPECT_EQ(client.responseCode, 200);
}

TEST_F(HttpClient, ErrorStatusIsNotATransportFailure) {
    server->server().Get("/queryGamePath.htm", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/plain");
    });
    ASSERT_TRUE(server->Start());
    CHttpClient client;
    std::string body;
    EXPECT_EQ(client.Get(Url("/queryGamePath.htm?callback=cb&GameId=1"), body), CURLE_OK);
    EXPECT_EQ(client.responseCode, 500);
    EXPECT_EQ(body, "oops");
    // A missing page on a plain Post, too.
    body.clear();
    EXPECT_EQ(client.Post(Url("/missing"), "", body), CURLE_OK);
    EXPECT_EQ(client.responseCode, 404);
}

TEST_F(HttpClient, UntrustedCertificateFailsBeforeAnyBodyIsSent) {
    auto untrusted = UntrustedServer();
    // Atomic because the handler would set it from a server thread. It must stay false: the
    // handshake fails before the request and its form are sent.
    std::atomic<bool> reached{false};
    untrusted->server().Post("/front/tag/list", [&](const httplib::Request&, httplib::Response&) { reached = true; });
    ASSERT_TRUE(untrusted->Start());
    CHttpClient client;
    std::string body;
    int rc = client.Post(untrusted->origin() + "/front/tag/list", "type=1", body);
    EXPECT_TRUE(rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT) << rc;
    EXPECT_EQ(client.responseCode, 0);
    EXPECT_TRUE(body.empty());
    EXPECT_FALSE(reached);
}

TEST_F(HttpClient, RefusedConnectionGivesTheTransportCode) {
    CHttpClient client;
    // A leftover value from an earlier request; a failed one must reset it to 0 so that it is not
    // taken for a status.
    client.responseCode = 99;
    std::string body;
    // Port 1 on loopback: nothing listens there.
    EXPECT_EQ(client.Get("https://127.0.0.1:1/", body), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(client.responseCode, 0);
}

}  // namespace
