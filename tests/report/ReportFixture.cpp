/*
 * Sets up the surroundings of the report tests and takes received requests apart. Certificates
 * last for a whole suite, while the machine and the server belong to one test. SetUp gives the
 * machine a known id and MAC address, and StartServer later redirects the report host, so a test
 * must start its server before it raises a report.
 */
#include "ReportFixture.h"

#include "platform/TextCodec.h"
#include "report/CReportSender.h"

namespace reporttest {

testsupport::PkiFiles ReportTest::s_trusted;
testsupport::PkiFiles ReportTest::s_untrusted;
std::unique_ptr<testsupport::TempDir> ReportTest::s_pkiDir;

bool DrainReports() { return CReportSender::GetInstance().Flush(std::chrono::seconds(30)); }

Request ParseRequest(const std::string& raw) {
    Request request;
    size_t headEnd = raw.find("\r\n\r\n");
    // Without a blank line substr takes npos as "to the end", so the whole text becomes the head
    // and the body stays empty.
    std::string head = raw.substr(0, headEnd);
    request.body = headEnd == std::string::npos ? std::string() : raw.substr(headEnd + 4);
    size_t start = 0;
    bool first = true;
    // Ends because the last line has no CRLF after it: end is then head.size(), and start moves
    // two past it.
    while (start <= head.size()) {
        size_t end = head.find("\r\n", start);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(start, end - start);
        if (first)
            request.requestLine = line;
        else
            request.headerLines.push_back(line);
        first = false;
        start = end + 2;
    }
    return request;
}

std::vector<std::string> Fields(const std::string& body) {
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept, but text after the last tab is dropped: "a\t\tb" gives "a" and "".
    for (size_t tab = body.find('\t'); tab != std::string::npos; tab = body.find('\t', start)) {
        fields.push_back(body.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

void ReportTest::SetUpTestSuite() {
    s_pkiDir = std::make_unique<testsupport::TempDir>();
    ASSERT_TRUE(testsupport::MakePki(s_pkiDir->path() / "trusted", s_trusted, "KZ Report CA"));
    ASSERT_TRUE(testsupport::MakePki(s_pkiDir->path() / "untrusted", s_untrusted, "KZ Stranger CA"));
}

void ReportTest::TearDownTestSuite() { s_pkiDir.reset(); }

void ReportTest::SetUp() {
    m_machine = std::make_unique<testsupport::FakeMachine>();
    m_machine->WriteUserReg(std::string("[Software\\\\Tamsel_MP]\n\"unique_guid\"=\"") + kMachineId + "\"\n");
    // Loopback has the lower index but is not Ethernet, so eth0 supplies kMac.
    m_machine->AddAdapter("lo", 1, 772, "00:00:00:00:00:00");
    m_machine->AddAdapter("eth0", 2, 1, "00:1a:2b:3c:4d:5e");
    m_machine->ChangeSettings([](platform::Settings& s) {
        s.signing_key = kSigningKey;
        s.ca_file = s_trusted.caCert.string();
        s.report_host = "localhost:1";  // nothing listens there until a test starts its server
    });
}

void ReportTest::TearDown() {
    // Queued reports may still be on their way to the server, so they go out before it is
    // destroyed.
    DrainReports();
    m_server.reset();
    m_machine.reset();
    platform::SetAnsiCodePage("");
}

void ReportTest::UseCodePage(const std::string& codePage) {
    m_machine->ChangeSettings([&](platform::Settings& s) { s.codepage = codePage; });
}

testsupport::RawTlsServer& ReportTest::StartServer(testsupport::RawTlsServer::Mode mode, std::string response,
                                                   bool trusted) {
    // Destroys the server of an earlier call, and references to it end here unless the test moved
    // the pointer out first.
    m_server = std::make_unique<testsupport::RawTlsServer>(trusted ? s_trusted : s_untrusted, mode, std::move(response));
    EXPECT_TRUE(m_server->Start());
    std::string host = m_server->host();
    m_machine->ChangeSettings([&](platform::Settings& s) { s.report_host = host; });
    return *m_server;
}

}  // namespace reporttest
