#pragma once
// A fixture machine with a known identity and a raw TLS server standing in for
// the reporting service; the settings point the reports at it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FakeMachine.h"
#include "support/RawTlsServer.h"
#include "support/TestPki.h"

namespace reporttest {

constexpr char kSigningKey[] = "K3Y9TESTS3CRET12345Q";
constexpr char kMachineId[] = "0A1B2C3D-4E5F-6a7b-8C9D-0E1F2A3B4C5D";
constexpr char kMac[] = "001A2B3C4D5E";

struct Request {
    std::string requestLine;
    std::vector<std::string> headerLines;  // as sent, in order
    std::string body;
};
Request ParseRequest(const std::string& raw);
// Waits until the program's report sender has posted everything queued so far.
bool DrainReports();
// The 17 fields of a report body (the text before each TAB).
std::vector<std::string> Fields(const std::string& body);

class ReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The ANSI code page, through the setting (setting changes re-apply it).
    void UseCodePage(const std::string& codePage);
    // Starts the stand-in service and points the settings at it.
    testsupport::RawTlsServer& StartServer(testsupport::RawTlsServer::Mode mode, std::string response,
                                           bool trusted = true);

    static testsupport::PkiFiles s_trusted;
    static testsupport::PkiFiles s_untrusted;
    std::unique_ptr<testsupport::FakeMachine> m_machine;
    std::unique_ptr<testsupport::RawTlsServer> m_server;

private:
    static std::unique_ptr<testsupport::TempDir> s_pkiDir;
};

}  // namespace reporttest
