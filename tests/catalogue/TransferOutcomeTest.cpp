// Real transfers on loopback: what each fault looks like on the wire, and the
// outcome and words the client gives it; and a resumed download that asks
// for the rest of the same version only.
#include <curl/curl.h>

#include <thread>

#include "HttpsFixture.h"
#include "catalogue/CHttpClient.h"
#include "catalogue/DownloadToFile.h"
#include "outcome/ExitCode.h"
#include "outcome/OutcomeWords.h"
#include "support/TempDir.h"

namespace {

// Starts HTTPS servers on loopback, lets the client fetch from them and checks how each transfer
// is reported. Small answers go through CHttpClient, whose Outcome is turned into words, an exit
// code and an unreachable flag; packages go through DownloadToFile, whose result is turned into a
// failure cause. Routes are registered before a server is started, and URLs are built after that.
// The resume test also shares the served file between the test and its handler, under a mutex.
class TransferOutcome : public HttpsFixture {
protected:
    // Each call builds its own client, so no connection or outcome of one row can reach the next.
    // The body is dropped, and the outcome is copied out before the client goes.
    Outcome Get(const std::string& url) {
        CHttpClient client;
        std::string body;
        client.Get(url, body);
        return client.outcome;
    }
};

TEST_F(TransferOutcome, EachFaultOnTheWireNamesItsCause) {
    auto& http = server->server();
    http.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    http.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    http.Get("/front", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content("<html><body>503 Service Temporarily Unavailable</body></html>", "text/html");
    });
    http.Get("/portal", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>Please log in to the network</body></html>", "text/html; charset=utf-8");
    });
    http.Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
        // Nothing has to listen on the target: the redirect is refused before it is followed. The
        // query is there because the expected words quote the whole address.
        res.set_redirect("http://127.0.0.1:1/plain?x=1", 302);
    });
    ASSERT_TRUE(server->Start());
    auto untrusted = UntrustedServer();
    ASSERT_TRUE(untrusted->Start());
    // Plain HTTP where HTTPS is asked for.
    httplib::Server plain;
    plain.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
    // The port is picked here, before the thread runs, because a row's URL and its expected words
    // are built from it.
    const int plainPort = plain.bind_to_any_port("127.0.0.1");
    std::thread plainThread([&] { plain.listen_after_bind(); });

    struct Row {
        std::string url;
        std::string cli;     // the English line, or a part of it
        int exit;
        bool unreachable;
    };
    const std::string origin = server->origin();
    const Row rows[] = {
        {Url("/ok"), "", kExitOk, false},
        {Url("/gone"), "the service answered HTTP status 404", kExitServiceAnswer, false},
        {Url("/front"), "the service's front answered 503 Service Unavailable", kExitServiceUnreachable, true},
        {Url("/portal"), "an HTML page came instead of the service's answer (a network login page?)", kExitServiceUnreachable,
         true},
        {Url("/to-http"),
         "a redirect from " + origin + " to the http:// address http://127.0.0.1:1/plain?x=1 was refused (only https:// is followed)",
         kExitNotHttps, false},
        {"https://127.0.0.1:1/", "connection refused by https://127.0.0.1:1", kExitServiceUnreachable, true},
        {untrusted->origin() + "/x", "the certificate of " + untrusted->origin() + " is not trusted (set ca_file)",
         kExitCertificateUntrusted, false},
        {"https://127.0.0.1:" + std::to_string(plainPort) + "/",
         "https://127.0.0.1:" + std::to_string(plainPort) + " did not answer in TLS (plain HTTP on an HTTPS port?)",
         kExitServiceUnreachable, true},
        {"http://127.0.0.1:1/", "http:// addresses are refused; use https:// (http://127.0.0.1:1/)", kExitNotHttps, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const Outcome outcome = Get(row.url);
        // An empty part is found at position 0 of any string, so for /ok this check proves nothing
        // and the next one asks for ok() instead.
        EXPECT_NE(CliWords(outcome).find(row.cli), std::string::npos) << CliWords(outcome);
        if (row.cli.empty()) {
            EXPECT_TRUE(outcome.ok()) << CliWords(outcome);
        }
        EXPECT_EQ(ExitCodeOf(outcome), row.exit);
        EXPECT_EQ(IsServiceUnreachable(outcome), row.unreachable);
    }
    // The order matters: join() would wait for ever on a server still listening, and destroying a
    // joinable std::thread ends the program. The checks since the thread started are EXPECTs,
    // which go on after a failure; a failing ASSERT would return past these two lines.
    plain.stop();
    plainThread.join();
}

TEST_F(TransferOutcome, ACaFileThatCannotBeReadIsASettingsCauseNotOffline) {
    ASSERT_TRUE(server->Start());
    // The path is set but the file is not made, so the failure comes from the setting and not from
    // the server, which is up.
    Trust(s_dir->path() / "no-such-ca.pem");
    const Outcome outcome = Get(Url("/"));
    EXPECT_EQ(CliWords(outcome), "the CA file " + (s_dir->path() / "no-such-ca.pem").string() +
                                     " of the setting ca_file cannot be read (check ca_file), so the certificate of " +
                                     server->origin() + " cannot be checked");
    // The exit code is the one an untrusted certificate gets; the words tell the two apart.
    EXPECT_EQ(ExitCodeOf(outcome), kExitCertificateUntrusted);
    EXPECT_FALSE(IsServiceUnreachable(outcome));
}

// A server that leaves out its intermediate certificate is named as such, not
// as a ca_file to set; sent with it, the same leaf is trusted.
TEST_F(TransferOutcome, AChainWithoutItsIntermediateIsTheServersFault) {
    testsupport::PkiFiles chained;
    ASSERT_TRUE(testsupport::MakeChainedPki(s_dir->path() / "chained", chained));
    Trust(chained.caCert);
    struct Row {
        const char* name;
        std::filesystem::path certificates;
        std::string cli;
        int exit;
    };
    const Row rows[] = {
        {"the leaf alone", chained.serverCert, " sends an incomplete certificate chain (its intermediate certificate is missing)",
         kExitCertificateUntrusted},
        {"with its intermediate", chained.serverChain, "", kExitOk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The key stays that of the chained leaf; just the certificate file is swapped, which
        // works for both rows because the chain file holds the same leaf.
        testsupport::PkiFiles served = chained;
        served.serverCert = row.certificates;
        testsupport::TestHttpsServer front(served);
        front.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        ASSERT_TRUE(front.Start());
        const Outcome outcome = Get(front.origin() + "/");
        EXPECT_EQ(ExitCodeOf(outcome), row.exit) << CliWords(outcome);
        EXPECT_NE(CliWords(outcome).find(row.cli), std::string::npos) << CliWords(outcome);
        EXPECT_FALSE(IsServiceUnreachable(outcome));
    }
    // An authority not trusted at all stays a ca_file matter.
    auto untrusted = UntrustedServer();
    ASSERT_TRUE(untrusted->Start());
    EXPECT_EQ(CliWords(Get(untrusted->origin() + "/")), "the certificate of " + untrusted->origin() + " is not trusted (set ca_file)");
}

// A package: the same causes, in the words a failed package is named with.
TEST_F(TransferOutcome, ADownloadNamesARedirectToHttpAndAnHtmlPage) {
    server->server().Get("/kz_1.zip", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://files.example/kz_1.zip", 302);
    });
    server->server().Get("/kz_2.zip", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html>log in</html>", "text/html");
    });
    ASSERT_TRUE(server->Start());
    testsupport::TempDir dir;
    DownloadResult redirected = DownloadToFile(Url("/kz_1.zip"), {}, dir / "kz_1.zip", nullptr);
    EXPECT_FALSE(redirected.success);
    EXPECT_EQ(DownloadFailureCause(redirected), "a redirect from " + server->origin() +
                                                    " to the http:// address http://files.example/kz_1.zip was refused "
                                                    "(only https:// is followed)");
    DownloadResult page = DownloadToFile(Url("/kz_2.zip"), {}, dir / "kz_2.zip", nullptr);
    EXPECT_FALSE(page.success);
    EXPECT_EQ(DownloadFailureCause(page), "an HTML page came instead of the service's answer (a network login page?)");
    EXPECT_FALSE(std::filesystem::exists(dir / "kz_2.zip")) << "the page is not the package";
}

// The file changes on the server between two parts: the second request names
// the first part's version, and the server's whole new file starts it over.
TEST_F(TransferOutcome, AResumedDownloadSendsIfRangeAndStartsOverOnANewVersion) {
    // What the handler serves at the moment. The test swaps it between requests while the handler
    // reads it on a server thread, so both sides take the lock.
    struct Served {
        std::string body;
        std::string etag;
        bool cut = false;
    };
    Served served{std::string(200000, 'a'), "\"v1\"", true};
    std::string ifRange;
    std::mutex lock;
    server->server().Get("/kz_3.zip", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> guard(lock);
        ifRange = req.get_header_value("If-Range");
        res.set_header("ETag", served.etag);
        // A request without If-Range counts as the same version. With "v1" asked for and "v2"
        // served this is false, so the Range header is passed over and the whole new file goes
        // out.
        const bool sameVersion = !req.has_header("If-Range") || ifRange == served.etag;
        // The providers below run after the handler has returned and the lock is released, so they
        // get copies and do not see a later swap.
        const std::string body = served.body;
        const bool cut = served.cut;
        if (req.has_header("Range") && sameVersion) {
            // The server library answers the range itself (206 with the rest).
            res.set_content_provider(body.size(), "application/zip", [body](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(body.data() + offset, std::min<size_t>({16384, length, body.size() - offset}));
            });
            return;
        }
        // The whole file, sent in pieces the library does not cut to a range;
        // the first answer stops half-way, as a cut line does.
        res.status = 200;
        res.set_chunked_content_provider("application/zip", [body, cut](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            // With 200000 bytes the pieces start at 0, 16384 and so on up to 98304; the next
            // start, 114688, is past 100000, so seven pieces go out. Returning false ends the
            // answer without its closing chunk, which the client sees as a broken transfer.
            if (cut && offset >= body.size() / 2) return false;
            return sink.write(body.data() + offset, std::min<size_t>(16384, body.size() - offset));
        });
    });
    ASSERT_TRUE(server->Start());
    testsupport::TempDir dir;
    DownloadOptions keep;
    keep.keepPartial = true;
    DownloadResult first = DownloadToFile(Url("/kz_3.zip"), {}, dir / "kz_3.zip", nullptr, keep);
    ASSERT_FALSE(first.success);
    {
        // The lock is held for the swap alone: the handler takes it too, so holding it across
        // DownloadToFile would hang the transfer.
        std::lock_guard<std::mutex> guard(lock);
        // Another letter and a shorter length, so a left-over part of the old file would show in
        // the bytes or the size.
        served = Served{std::string(150000, 'b'), "\"v2\"", false};
    }
    DownloadOptions resume = keep;
    resume.resume = true;
    DownloadResult second = DownloadToFile(Url("/kz_3.zip"), {}, dir / "kz_3.zip", nullptr, resume);
    ASSERT_TRUE(second.success) << DownloadFailureCause(second);
    EXPECT_EQ(ifRange, "\"v1\"") << "the rest is asked for of the version the part holds";
    EXPECT_TRUE(testsupport::ReadFile(dir / "kz_3.zip") == std::string(150000, 'b')) << "the new file whole, nothing spliced";

    // The same version continues where it stopped.
    {
        std::lock_guard<std::mutex> guard(lock);
        // The halves differ, and the cut after 114688 bytes falls inside the second one, so a rest
        // taken from the wrong place changes the letters or the length.
        served = Served{std::string(100000, 'c') + std::string(100000, 'd'), "\"v3\"", true};
    }
    std::filesystem::remove(dir / "kz_3.zip");
    ASSERT_FALSE(DownloadToFile(Url("/kz_3.zip"), {}, dir / "kz_3.zip", nullptr, keep).success);
    {
        std::lock_guard<std::mutex> guard(lock);
        // Body and ETag stay, so the If-Range matches and the range branch answers with what is
        // missing.
        served.cut = false;
    }
    DownloadResult rest = DownloadToFile(Url("/kz_3.zip"), {}, dir / "kz_3.zip", nullptr, resume);
    ASSERT_TRUE(rest.success) << DownloadFailureCause(rest);
    EXPECT_EQ(ifRange, "\"v3\"");
    // Comparing inside EXPECT_TRUE keeps 200000 bytes out of the failure message.
    EXPECT_TRUE(testsupport::ReadFile(dir / "kz_3.zip") == std::string(100000, 'c') + std::string(100000, 'd'));
}

}  // namespace
