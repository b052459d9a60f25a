#include "report/ReportEvents.h"

#include <thread>

#include "ReportFixture.h"
#include "platform/TextCodec.h"
#include "report/CReportSender.h"

using namespace reporttest;
using testsupport::RawTlsServer;

namespace {

const std::string kProduct = "TamselDNF\xE5\x8D\x95\xE7\xAB\xAF";                         // TamselDNF单端
const std::string kGame = "\xE5\x9C\xB0\xE4\xB8\x8B\xE5\x9F\x8E\xE4\xB8\x8E\xE5\x8B\x87\xE5\xA3\xAB";  // 地下城与勇士
const std::string kWarriorUtf8 = "\xE9\xAC\xBC\xE5\x89\x91\xE5\xA3\xAB";                // 鬼剑士
// The same name as kWarriorUtf8 in GBK, two bytes per character instead of three. It is valid
// input only while CP936 is in force.
const std::string kWarriorGbk = "\xB9\xED\xBD\xA3\xCA\xBF";

// Puts the five varying fields into an otherwise fixed line of 17. Fields 6, 9, 14, 16 and 17 are
// empty, so their tabs stand next to each other; dropping one would shift everything after it.
std::string ExpectedBody(const std::string& cafeId, const std::string& action, const std::string& code,
                         const std::string& game, const std::string& detail) {
    return "v1.0.0.1\t36\t" + cafeId + "\t" + kMachineId + "\t" + kMac + "\t\t0\t0\t\t" + action + "\t" + code +
           "\t" + game + "\t" + detail + "\t\t" + kProduct + "\t\t\t";
}

class ReportEvents : public ReportTest {
protected:
    // Runs `send` against the stand-in service and returns the body it received.
    template <typename Send>
    std::string BodyOf(Send send) {
        RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
        send();
        EXPECT_TRUE(DrainReports());
        auto requests = server.Requests();
        // Any count but one gives a marker such as "<0 requests>", which cannot equal a real body,
        // so a failed comparison shows how many requests came.
        return requests.size() == 1 ? ParseRequest(requests[0]).body : "<" + std::to_string(requests.size()) + " requests>";
    }
};

TEST(ReportLine, SeventeenTabTerminatedFields) {
    std::u16string line = BuildReportLine("", "id", "MAC", 6, 0, u"", u"");
    EXPECT_EQ(line, u"v1.0.0.1\t36\t\tid\tMAC\t\t0\t0\t\t6\t0\t\t\t\tTamselDNF单端\t\t\t");
    // The tab ends a field rather than separating two, so 17 fields have 17 tabs and the line ends
    // with one.
    EXPECT_EQ(std::count(line.begin(), line.end(), u'\t'), 17);
    // The smallest and largest int must be written in full. The smallest is spelled as a
    // subtraction because 2147483648 does not fit an int before the minus sign is applied.
    line = BuildReportLine("-1", "", "", -2147483647 - 1, 2147483647, u"g", u"d");
    EXPECT_EQ(line, u"v1.0.0.1\t36\t-1\t\t\t\t0\t0\t\t-2147483648\t2147483647\tg\td\t\tTamselDNF单端\t\t\t");
}

TEST(ReportLine, BodyGoesThroughTheAnsiCodePage) {
    struct Row {
        const char* codePage;
        std::u16string line;
        std::string body;
    } rows[] = {
        {"CP936", u"1、鬼剑士\t", "1\xE3\x80\x81" + kWarriorUtf8 + "\t"},
        {"UTF-8", u"1、鬼剑士\t", "1\xE3\x80\x81" + kWarriorUtf8 + "\t"},
        {"CP936", u"x\u0E01y\t", "x?y\t"},                                // no GBK mapping: the default character
        {"UTF-8", u"x\u0E01y\t", "x\xE0\xB8\x81y\t"},
        {"ISO-8859-1", u"TamselDNF单端\t", "TamselDNF??\t"},
    };
    for (const auto& row : rows) {
        platform::SetAnsiCodePage(row.codePage);
        EXPECT_EQ(EncodeReportBody(row.line), row.body) << row.codePage;
    }
    // The code page is process-wide, so it is set back for the tests that follow.
    platform::SetAnsiCodePage("");
}

TEST_F(ReportEvents, StartReportBodyIsExactUnderBothCodePages) {
    for (const char* codePage : {"UTF-8", "CP936"}) {
        UseCodePage(codePage);
        EXPECT_EQ(BodyOf([] { ReportAppStart(); }), ExpectedBody("", "6", "0", "", "")) << codePage;
    }
}

TEST_F(ReportEvents, PatchOnReportBodyIsExactUnderBothCodePages) {
    struct Row {
        const char* codePage;
        std::string ansiName;
    } rows[] = {{"UTF-8", kWarriorUtf8}, {"CP936", kWarriorGbk}};
    for (const auto& row : rows) {
        UseCodePage(row.codePage);
        // The name differs in bytes per row, yet both must give the same UTF-8 body. The leading
        // "1、" of the detail is added by ReportPatchOn, not by the caller.
        EXPECT_EQ(BodyOf([&] { ReportPatchOn(row.ansiName); }),
                  ExpectedBody("", "1", "1", kGame, "1\xE3\x80\x81" + kWarriorUtf8))
            << row.codePage;
    }
}

TEST_F(ReportEvents, EverySenderCarriesItsActionCodeGameAndDetail) {
    UseCodePage("CP936");
    struct Row {
        const char* name;
        std::function<void()> send;
        // Action, code, game and detail, counted from 1. Start and exit leave the game empty; the
        // other senders name it.
        std::vector<std::string> fields10to13;
    } rows[] = {
        {"start", [] { ReportAppStart(); }, {"6", "0", "", ""}},
        {"exit", [] { ReportAppExit(); }, {"7", "0", "", ""}},
        {"join group", [] { ReportJoinGroup(); }, {"8", "0", kGame, ""}},
        {"click 1002", [] { ReportClick(1002); }, {"1", "1002", kGame, ""}},
        {"click 1010", [] { ReportClick(1010); }, {"1", "1010", kGame, ""}},
        {"clear done", [] { ReportClearDone(); }, {"0", "11", kGame, ""}},
        {"patch on", [] { ReportPatchOn("X"); }, {"1", "1", kGame, "1\xE3\x80\x81X"}},
        {"patch off", [] { ReportPatchOff(kWarriorGbk); }, {"1", "2", kGame, "1\xE3\x80\x81" + kWarriorUtf8}},
        {"search", [] { ReportSearch(kWarriorGbk); }, {"1", "12", kGame, kWarriorUtf8}},
        {"download start", [] { ReportDownloadStart("pack_01"); }, {"1", "14", kGame, "pack_01"}},
        {"install ok", [] { ReportInstallResult("pack_01", true); }, {"1", "17", kGame, "pack_01"}},
        {"install failed", [] { ReportInstallResult("pack_01", false); }, {"1", "18", kGame, "pack_01"}},
        {"tag", [] { ReportTagSelect(kWarriorGbk); }, {"1", "19", kGame, kWarriorUtf8}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> fields = Fields(BodyOf(row.send));
        // Has to be an ASSERT: the iterators and indexes below would run past the end of a shorter
        // list.
        ASSERT_EQ(fields.size(), 17u) << row.name;
        // begin() + 9 is field 10 and the end, begin() + 13, is excluded, which leaves fields 10
        // to 13.
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 9, fields.begin() + 13), row.fields10to13) << row.name;
        EXPECT_EQ(fields[3], kMachineId) << row.name;
        EXPECT_EQ(fields[4], kMac) << row.name;
    }
}

// A selection turned on at once gives each patch the very line it would get alone, in order.
TEST_F(ReportEvents, ASelectionTurnedOnAtOnceGivesOneLinePerPatchInOrder) {
    UseCodePage("CP936");
    const std::string alone = BodyOf([] { ReportPatchOn(kWarriorGbk); });
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    // The repeated name must not be merged: each entry gives its own line, in list order.
    ReportPatchesOn({kWarriorGbk, "X", kWarriorGbk});
    // An empty selection sends nothing; a request from it would show up as a fourth body.
    ReportPatchesOn({});
    ASSERT_TRUE(DrainReports());
    std::vector<std::string> bodies;
    // Read before the next BodyOf, which calls StartServer again.
    for (const std::string& request : server.Requests()) bodies.push_back(ParseRequest(request).body);
    const std::string x = BodyOf([] { ReportPatchOn("X"); });
    EXPECT_EQ(bodies, (std::vector<std::string>{alone, x, alone}));
}

TEST_F(ReportEvents, AnEmptySearchSendsNothing) {
    EXPECT_EQ(BodyOf([] { ReportSearch(""); }), "<0 requests>");
}

TEST_F(ReportEvents, CafeIdOnlyOnCafeMachines) {
    // The id is stored as an unsigned dword but reported as a signed number, so ffffffff arrives
    // as -1.
    const std::string barId = "[Software\\\\Wow6432Node\\\\netbay7]\n\"BarId\"=dword:ffffffff\n";
    const std::string cafe = "[Software\\\\Classes\\\\seatpanel\\\\shell\\\\open\\\\command]\n@=\"seat.exe %1\"\n";
    m_machine->WriteSystemReg(barId);
    EXPECT_EQ(Fields(BodyOf([] { ReportAppExit(); }))[2], "");
    // Field 3 depends on both keys: the id alone gives an empty field, both give the id, and the
    // seatpanel command without an id gives "0".
    m_machine->WriteSystemReg(barId + cafe);
    EXPECT_EQ(Fields(BodyOf([] { ReportAppExit(); }))[2], "-1");
    m_machine->WriteSystemReg(cafe);
    EXPECT_EQ(Fields(BodyOf([] { ReportAppExit(); }))[2], "0");
}

TEST_F(ReportEvents, MissingIdentityStillSendsAFullLine) {
    m_machine->WriteUserReg("[Software\\\\Tamsel_MP]\n");  // the key without its value is never repaired
    // Without the adapter folder no MAC address is found. Both identity fields then stay empty but
    // keep their tabs, so the later fields do not move.
    std::filesystem::remove_all(m_machine->adapterRoot());
    std::vector<std::string> fields = Fields(BodyOf([] { ReportAppStart(); }));
    ASSERT_EQ(fields.size(), 17u);
    EXPECT_EQ(fields[3], "");
    EXPECT_EQ(fields[4], "");
}

TEST_F(ReportEvents, TwoThreadsReportAtTheSameTime) {
    m_machine->WriteUserReg("");  // the first reports race to create the id
    RawTlsServer& server = StartServer(RawTlsServer::Mode::Answer, RawTlsServer::StatusResponse(200, "OK"));
    std::thread worker([] {
        for (int i = 0; i < 3; ++i) ReportInstallResult("pack", false);
    });
    for (int i = 0; i < 3; ++i) ReportClick(1008);
    // The worker must be done before draining, or its last reports might be queued after the wait.
    // Three reports from each thread make six; their order is left open.
    worker.join();
    ASSERT_TRUE(DrainReports());
    EXPECT_EQ(server.Requests().size(), 6u);
}

}  // namespace
