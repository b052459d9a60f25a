/*
 * Checks the signature of a report and the HTTPS post that carries it. PostReport is called
 * directly where a single post is examined, so its result is known on return; the queue is used
 * only where the report functions take part. The server counts connections, handshakes and
 * requests separately, which tells a test how far a post got. The helpers compute MD5 apart from
 * the tested code and open raw connections that break off early.
 */
#include "report/ReportSubmission.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "ReportFixture.h"
#include "platform/DebugOutput.h"
#include "report/ReportEvents.h"

using namespace reporttest;
using testsupport::RawTlsServer;

namespace {

// MD5 through OpenSSL's one-shot call by name, apart from the code under test.
std::string IndependentMd5(const std::string& bytes) {
    unsigned char digest[16];
    size_t length = 0;
    // The empty result on failure cannot equal a digest of 32 hex digits, so it does not pass for
    // one.
    if (!EVP_Q_digest(nullptr, "MD5", nullptr, bytes.data(), bytes.size(), digest, &length)) return {};
    std::string hex;
    // Two hex digits and the terminator that snprintf writes.
    char two[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02X", digest[i]);
        hex += two;
    }
    return hex;
}

// A TCP connection to the server on 127.0.0.1; -1 when it cannot be made.
int ConnectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // Callers test for one failure value, and the descriptor closed above is not closed a
        // second time.
        fd = -1;
    }
    return fd;
}

// Sends a TLS client hello and closes before any answer: what a post cut at the
// exit deadline leaves behind while the server is still busy with an earlier one.
bool HelloAndLeave(int port) {
    int fd = ConnectTo(port);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = ctx ? SSL_new(ctx) : nullptr;
    bool sent = fd >= 0 && ssl && SSL_set_fd(ssl, fd) == 1;
    if (sent) {
        ::shutdown(fd, SHUT_RD);  // the hello goes out; the handshake then fails at once
        // The result is ignored because failure is expected: with the read side shut, no answer
        // can arrive.
        SSL_connect(ssl);
    }
    // SSL_set_fd leaves the descriptor with the caller, so it is closed separately. Both free
    // functions accept null, which covers a set-up that stopped halfway.
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    if (fd >= 0) ::close(fd);
    // Tells that the handshake was attempted, not how it ended.
    return sent;
}

TEST(Md5, KnownDigests) {
    EXPECT_EQ(Md5UpperHex(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5UpperHex("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Md5UpperHex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
    // The length 3 is needed because a string built from the literal alone would stop at the zero
    // byte. The digest must cover the bytes after it.
    EXPECT_EQ(Md5UpperHex(std::string("a\0b", 3)), IndependentMd5(std::string("a\0b", 3)));
}

TEST(Signature, CoversKeyIdsAndEveryBodyByte) {
    const std::string body = "v1.0.0.1\t36\t\t";
    // The key stands at both ends, around the two ids, each followed by a bar, and the body.
    EXPECT_EQ(ReportSignature(body, "KEY"), IndependentMd5("KEYqlhnamV|orvane|" + body + "KEY"));
    // The next three checks each alter one character: the final tab, a digit within the body and
    // the last letter of the key.
    EXPECT_NE(ReportSignature(body, "KEY"), ReportSignature(body.substr(0, body.size() - 1), "KEY"));
    EXPECT_NE(ReportSignature(body, "KEY"), ReportSignature("v1.0.0.2\t36\t\t", "KEY"));
    EXPECT_NE(ReportSignature(body, "KEY"), ReportSignature(body, "KEZ"));
}

TEST_F(ReportTest, PostsTheSignedBodyWithTheThreeHeadersInOrder) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    const std::string body = "a\tb\t\xE5\x8D\x95\t";
    ASSERT_TRUE(PostReport(body));
    ASSERT_EQ(server.Requests().size(), 1u);
    Request request = ParseRequest(server.Requests()[0]);
    EXPECT_EQ(request.requestLine, "POST /commonReport/report HTTP/1.1");
    EXPECT_EQ(request.body, body);

    // kSigningKey is a char array, so the operand after it must be a std::string for + to join
    // them.
    const std::string sign = "sign:" + IndependentMd5(kSigningKey + std::string("qlhnamV|orvane|") + body + kSigningKey);
    std::vector<std::string> ours;
    // The HTTP library adds headers of its own, so the three under test are picked out in the
    // order they arrived. Comparing whole lines also checks that no space follows the colon.
    for (const auto& line : request.headerLines)
        if (line.starts_with("sign") || line.starts_with("ProjectId") || line.starts_with("businessId"))
            ours.push_back(line);
    EXPECT_EQ(ours, (std::vector<std::string>{sign, "ProjectId:qlhnamV", "businessId:orvane"}));
    bool formType = false;
    for (const auto& line : request.headerLines)
        formType |= line == "Content-Type: application/x-www-form-urlencoded";
    EXPECT_TRUE(formType);  // the library's default, since no type is set
}

TEST_F(ReportTest, AnErrorStatusStillCountsAsDelivered) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer,
                                       "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n"
                                       "Connection: close\r\n\r\nerror");
    // True means that the server answered, whatever the status says.
    EXPECT_TRUE(PostReport("x\t"));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ReportTest, AnUntrustedCertificateReceivesNoBody) {
    // The last argument selects the certificate whose CA is not the one named in the settings.
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"), false);
    EXPECT_FALSE(PostReport("secret\t"));
    // One connection without a finished handshake shows that the post reached the server and
    // stopped at the certificate. An unreachable server would also give false and no requests.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Handshakes(), 0);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ReportTest, AClientGoneBeforeTheServerAnswersLeavesItServing) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    int holder = ConnectTo(server.port());  // keeps the server waiting for a hello
    ASSERT_GE(holder, 0);
    // Waits up to five seconds, 500 times 10 ms, until the server is occupied with the holder, so
    // the next client has to queue behind it.
    for (int i = 0; i < 500 && server.Connections() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Works while the server is busy, because the kernel completes a TCP connection to a listening
    // socket before the program accepts it.
    ASSERT_TRUE(HelloAndLeave(server.port()));
    ::close(holder);  // the server now answers the hello of a client that has left
    for (int i = 0; i < 500 && server.Connections() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Writing to a client that has gone can raise SIGPIPE or return an error. A normal post that
    // succeeds afterwards shows that the server survived it.
    EXPECT_TRUE(PostReport("x\t"));
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(ReportTest, NothingIsSentWithoutAKeyOrToAHostThatIsNotPlain) {
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    const std::string host = server.host();
    // Among these are a path with a query, a user part, a space and a line break, which would
    // alter the URL or the request if put in unchanged.
    const char* hosts[] = {"", "evil.example/x?", "user@evil.example", "localhost:1 /", "a\r\nb"};
    for (const char* bad : hosts) {
        m_machine->ChangeSettings([&](platform::Settings& s) { s.report_host = bad; });
        EXPECT_FALSE(PostReport("x\t")) << bad;
    }
    // Puts the working host back, so the missing key is the only reason left for a refusal.
    m_machine->ChangeSettings([&](platform::Settings& s) {
        s.report_host = host;
        s.signing_key.clear();
    });
    EXPECT_FALSE(PostReport("x\t"));
    // With a valid host set, a count of zero shows that the missing key stops the post before it
    // connects.
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(ReportTest, NoClosedPortOrMissingServerBlocks) {
    EXPECT_FALSE(PostReport("x\t"));  // localhost:1 refuses at once
}

TEST_F(ReportTest, TheSigningKeyAppearsInNoDebugLine) {
    // A damaged store makes the registry write a line; the reports themselves write none.
    testsupport::WriteFile(m_machine->storeFile(), "garbage\n");
    m_machine->WriteUserReg("");  // no id yet: the first report creates and stores one
    StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    // Starts before the first report, so it also catches what is written while the id is created
    // and stored.
    platform::DebugOutputCapture capture;
    ReportAppStart();
    ReportPatchOn("tool");
    ReportSearch("query");
    // The sender may still be writing lines until its queue is empty.
    ASSERT_TRUE(DrainReports());
    // Guards the two checks below, which would pass without proving anything if no line had been
    // captured.
    EXPECT_FALSE(capture.Lines().empty());
    EXPECT_FALSE(capture.Contains(kSigningKey));
    // A part of the key is searched for as well, so a shortened key in a line would also be found.
    EXPECT_FALSE(capture.Contains("K3Y9"));
}

}  // namespace
