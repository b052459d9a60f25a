// Finding the game folder on fixture machines: the registry at home, the
// game-path service on cafe machines, both mapped through the Wine drives.
#include <gtest/gtest.h>

#include <memory>

#include "state/CAppData.h"
#include "catalogue/CHttpClient.h"
#include "platform/NativePath.h"
#include "env/ResolveGameFolder.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "service/testing/RunningService.h"
#include "support/FakeMachine.h"

namespace fs = std::filesystem;

namespace {

// Runs the folder search on a fake machine with its own Wine prefix and checks the folder left in
// the application state. This registry key turns the machine into a cafe machine, which makes the
// search ask a local test service instead of reading the install path. In both cases the Windows
// path is then mapped to a folder of the prefix. The service is started once for the whole suite,
// while the machine, the settings and the application state are set up anew for every test.
const char kCafeMarker[] = "[Software\\\\Classes\\\\seatpanel\\\\shell\\\\open\\\\command] 1\n@=\"seat.exe %1\"\n";

// Builds the registry text for an install path given in plain Windows form. Each backslash is
// doubled as the file format requires, so C:\Games is written as C:\\Games.
std::string InstallPath(const std::string& windowsPath) {
    std::string escaped;
    for (char c : windowsPath) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return "[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"" + escaped + "\"\n";
}

class ResolveGameFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_service = new service::testing::RunningService;
        // The error text is streamed into the message, since a service that fails to start would
        // otherwise show only as failures in the tests that need it.
        ASSERT_TRUE(s_service->Start()) << s_service->error();
    }
    static void TearDownTestSuite() { delete s_service; }
    void SetUp() override {
        platform::Settings::Set(s_service->Settings());
        machine = std::make_unique<testsupport::FakeMachine>();
        fs::create_directories(machine->prefix() / "drive_c");
        // The folder has to exist before this call, because canonical fails on a missing path.
        // Expected results are built on the resolved form, since they are compared as exact text
        // and a symbolic link in the temporary path would make them differ.
        driveC = fs::canonical(machine->prefix() / "drive_c");
        CAppData::GetInstance().Reset();
    }
    void TearDown() override {
        machine.reset();
        CAppData::GetInstance().Reset();
        platform::Settings::Set(platform::Settings::Defaults());
    }
    // Runs one search with a new client and returns what it left in CAppData. The state is not
    // reset between calls, so a row that expects no folder after a successful one also shows that
    // the old folder is cleared.
    std::u16string Resolve() {
        CHttpClient client;
        ResolveGameFolder(client);
        return CAppData::GetInstance().m_strGameDir;
    }

    static inline service::testing::RunningService* s_service = nullptr;
    std::unique_ptr<testsupport::FakeMachine> machine;
    fs::path driveC;
};

}  // namespace

TEST_F(ResolveGameFolderTest, HomeMachineReadsTheRegistry) {
    fs::create_directories(driveC / "Games" / "DNF");
    struct Row {
        std::string reg;
        fs::path folder;  // empty: no folder
    } rows[] = {
        {InstallPath("C:\\Games\\DNF\\"), driveC / "Games" / "DNF"},
        {InstallPath("c:\\games\\dnf"), driveC / "Games" / "DNF"},  // Wine matches without case
        {InstallPath("C:\\Not\\Installed"), driveC / "Not" / "Installed"},  // existence is not tested
        {InstallPath("Z:\\Unmapped\\DNF"), {}},
        {InstallPath("DNF"), {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        machine->WriteUserReg(row.reg);
        // A new capture for every row keeps the line count below independent of the rows before
        // it.
        platform::DebugOutputCapture capture;
        const std::u16string expected = row.folder.empty() ? u"" : WidePath(row.folder);
        EXPECT_EQ(Resolve(), expected) << row.reg;
        const std::vector<std::string> lines = capture.Lines();
        // This has to be an ASSERT: the next two checks index into the list and would read past
        // its end if fewer lines were logged.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "通过注册表查找游戏路径：");
        // The second line is logged even when nothing was found, and is then empty.
        EXPECT_EQ(lines[1], row.folder.string());
    }
}

TEST_F(ResolveGameFolderTest, CafeMachineAsksTheService) {
    machine->WriteSystemReg(kCafeMarker);
    // This path would map to a folder on drive C if it were read, as existence is not tested. None
    // of the rows expects it, so the test notices if the registry is consulted on a cafe machine.
    machine->WriteUserReg(InstallPath("C:\\From\\Registry"));
    struct Row {
        std::string pkgId;
        fs::path folder;
    } rows[] = {
        {"11256", driveC / "Program Files (x86)" / "地下城与勇士"},
        {"", driveC / "Program Files (x86)" / "地下城与勇士"},  // the default id
        {"11300", {}},  // D: is not a drive of this prefix
        {"999", {}},    // the service knows no path for it
    };
    for (const Row& row : rows) {
        CAppData::GetInstance().m_strPkgId = row.pkgId;
        platform::DebugOutputCapture capture;
        EXPECT_EQ(Resolve(), row.folder.empty() ? u"" : WidePath(row.folder)) << row.pkgId;
        EXPECT_TRUE(capture.Lines().empty()) << "nothing is logged on a cafe machine";
    }
}

TEST_F(ResolveGameFolderTest, CafeMachineNeverFallsBackToTheRegistry) {
    machine->WriteSystemReg(kCafeMarker);
    machine->WriteUserReg(InstallPath("C:\\From\\Registry"));
    // First failure: the service cannot be reached, as nothing is expected to listen on this port.
    // The id is one that resolves when the service answers, so the empty result comes from the
    // failed request.
    machine->ChangeSettings([](platform::Settings& s) { s.gamepath_url = "https://127.0.0.1:1"; });
    CAppData::GetInstance().m_strPkgId = "11256";
    EXPECT_EQ(Resolve(), u"");
    ASSERT_TRUE(s_service->SetFault("badjson@/queryGamePath.htm"));
    // The URL must point back at the running service, or the second failure would be the same
    // refused connection and the faulty answer would not be requested.
    machine->ChangeSettings([](platform::Settings& s) { s.gamepath_url = s_service->gamePathUrl(); });
    EXPECT_EQ(Resolve(), u"");
    // The service outlives this test, so a fault left in place would spoil the answers for other
    // tests of the suite.
    s_service->ClearFaults();
}
