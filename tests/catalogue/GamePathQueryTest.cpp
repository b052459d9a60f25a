// The game-path query: the address it asks, and the JSONP answers it reads.
#include <gtest/gtest.h>

#include <mutex>

#include "catalogue/CHttpClient.h"
#include "catalogue/GamePathQuery.h"
#include "platform/Settings.h"
#include "support/TempDir.h"
#include "support/TestHttpsServer.h"
#include "support/TestPki.h"

TEST(GameFolderFromAnswerTest, UnwrapsTheAnswer) {
    struct Row {
        std::string answer;
        std::u16string folder;
    } rows[] = {
        {R"(JsonpCallBack({"GamePath":"D:\\Games\\DNF\\DNF.exe"}))", u"D:\\Games\\DNF"},
        {R"(JsonpCallBack({"GamePath":"D:\\Games\\DNF\\DNF.exe"});)", u"D:\\Games\\DNF"},
        {R"(JsonpCallBack({"gamepath":"C:\\DNF\\DNF.exe","Other":1}))", u"C:\\DNF"},
        {R"(JsonpCallBack({"GamePath":"DNF.exe"}))", u"DNF.exe"},
        {R"(JsonpCallBack({"GamePath":"E:\\地下城与勇士\\DNF.exe"}))", u"E:\\地下城与勇士"},
        {R"(JsonpCallBack({"GamePath":"C:\\"}))", u"C:"},
        {R"(  {"GamePath":"C:\\a\\b.exe"} )", u"C:\\a"},
        {R"(JsonpCallBack({"GamePath":7}))", u""},
        {R"(JsonpCallBack({"Path":"C:\\a\\b.exe"}))", u""},
        {R"(JsonpCallBack({"GamePath":"C:\\a\\b.exe"))", u""},  // the last "}" is cut as the wrapper's end
        {R"(JsonpCallBack(["GamePath"]))", u""},
        {"JsonpCallBack(null)", u""},
        {"{", u""},
        {"", u""},
        {"<html>not found</html>", u""},
    };
    for (const Row& row : rows) EXPECT_EQ(GameFolderFromAnswer(row.answer), row.folder) << row.answer;
}

// Certificates are generated once for the suite, while each test gets its own server. A test
// steers the reply through answer and status, which must be set before the query, and afterwards
// reads callback and gameId to see what was asked.
class GamePathQueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        ASSERT_TRUE(testsupport::MakePki(dir->path() / "pki", pki));
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override {
        server = std::make_unique<testsupport::TestHttpsServer>(pki);
        server->server().Get("/queryGamePath.htm", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on a server thread, not on the test's, so the shared members are
            // touched under the lock.
            std::lock_guard<std::mutex> lock(mutex);
            callback = req.get_param_value("callback");
            gameId = req.get_param_value("GameId");
            res.status = status;
            res.set_content(answer, "application/javascript");
        });
        ASSERT_TRUE(server->Start());
        platform::Settings settings = platform::Settings::Defaults();
        // Trusting the test authority is what lets the client accept this server. The address is
        // the bare origin, so the query has to add the page path and the parameters itself.
        settings.ca_file = pki.caCert.string();
        settings.gamepath_url = server->origin();
        platform::Settings::Set(settings);
    }
    void TearDown() override {
        server.reset();
        // Settings are shared by the whole process; putting the defaults back keeps this server's
        // address and authority out of later tests.
        platform::Settings::Set(platform::Settings::Defaults());
    }

    // A pointer, so that the folder is created in SetUpTestSuite and removed in TearDownTestSuite,
    // not during static initialization and exit.
    static inline testsupport::TempDir* dir = nullptr;
    static inline testsupport::PkiFiles pki;
    std::unique_ptr<testsupport::TestHttpsServer> server;
    std::mutex mutex;
    std::string callback, gameId;
    std::string answer = R"(JsonpCallBack({"GamePath":"D:\\Games\\DNF\\DNF.exe"}))";
    int status = 200;
};

TEST_F(GamePathQueryTest, AsksForThePackageIdAndReadsTheFolder) {
    CHttpClient client;
    EXPECT_EQ(QueryGamePath(client, "20001"), u"D:\\Games\\DNF");
    EXPECT_EQ(callback, "JsonpCallBack");
    EXPECT_EQ(gameId, "20001");
}

// An empty id is not sent as an empty parameter; the server sees 11256 in its place.
TEST_F(GamePathQueryTest, EmptyIdSendsTheDefault) {
    CHttpClient client;
    EXPECT_EQ(QueryGamePath(client, ""), u"D:\\Games\\DNF");
    EXPECT_EQ(gameId, "11256");
}

// The body is still parsed under a 500, so a usable answer counts whatever status came with it.
TEST_F(GamePathQueryTest, StatusIsNotLookedAt) {
    status = 500;
    CHttpClient client;
    EXPECT_EQ(QueryGamePath(client, "1"), u"D:\\Games\\DNF");
}

// Two failures below HTTP give the same empty folder: first a certificate that cannot be checked
// while the server is up, then a refused connection.
TEST_F(GamePathQueryTest, TransportFailureGivesEmpty) {
    platform::Settings settings = platform::Settings::Get();
    settings.ca_file = (dir->path() / "missing-ca.pem").string();  // the certificate cannot be verified
    platform::Settings::Set(settings);
    CHttpClient client;
    EXPECT_EQ(QueryGamePath(client, "1"), u"");
    // The right authority is back, so the closed port is the only cause left for the second
    // failure.
    settings.ca_file = pki.caCert.string();
    settings.gamepath_url = "https://127.0.0.1:1";
    platform::Settings::Set(settings);
    EXPECT_EQ(QueryGamePath(client, "1"), u"");
}
