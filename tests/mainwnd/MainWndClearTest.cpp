// The clear action: after a confirmation, only the program's "!!!KZ_" NPK files
// leave the game's ImagePacks2 folder.
#include "MainWndFixture.h"
#include "ModalAnswerer.h"
#include "platform/NativePath.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;

// Gives each test an open main window and an empty ImagePacks2 folder inside the test's own
// directory, with the application's game folder pointed at it, so that no real game files are
// touched.
class MainWndClearTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        OpenMainWindow();
        m_packs = m_dirs.path() / "game" / "ImagePacks2";
        fs::create_directories(m_packs);
        CAppData::GetInstance().m_strGameDir = WidePath(m_dirs.path() / "game");
        // The layout hides the button; a layout that shows it makes the action reachable.
        Find("btn_clear")->SetVisible(true);
    }
    void AddFiles(const std::vector<std::string>& names) {
        for (const auto& name : names) testsupport::WriteFile(m_packs / name, "NeoplePack_Bill");
    }
    std::vector<std::string> Left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_packs)) names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted by byte; "!!!KZ_"
        // therefore comes before "!!!kz_". Folders are listed too.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Report codes, with the clear report (action 0) as -11.
    static std::vector<int> Codes(size_t before) {
        std::vector<int> codes;
        // The sign keeps the two kinds of report apart: action 0 with code 11 becomes -11, while
        // other actions keep their code as it is.
        for (const ReportRow& r : ReportsSince(before)) codes.push_back(r.action == 0 ? -r.code : r.code);
        return codes;
    }
    fs::path m_packs;
};

TEST_F(MainWndClearTest, AcceptingDeletesOnlyThePrefixedPatchFiles) {
    // Each name tries one rule: the prefix must match in case (b stays), the extension need not (d
    // goes), and other extensions stay (e). The folder added next stays despite its matching name.
    AddFiles({"!!!KZ_a.NPK", "!!!kz_b.NPK", "sprite_c.NPK", "!!!KZ_d.npk", "!!!KZ_e.txt"});
    fs::create_directories(m_packs / "!!!KZ_folder.NPK");
    size_t before = ReportCount();
    // Holds one answer for the confirmation and one for the completion message. It is set up
    // before the click because both dialogs open during it.
    ModalAnswerer answerer({CMessageDlg::kResultSure, CMessageDlg::kResultSure});
    Click("btn_clear");
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("该操作将会清除本地所有已应用的Tamsel插件，是否继续！"));
    EXPECT_EQ(answerer.seen[1].text, QStringLiteral("Tamsel补丁已经全部清除！"));
    EXPECT_EQ(Left(), (std::vector<std::string>{"!!!KZ_e.txt", "!!!KZ_folder.NPK", "!!!kz_b.NPK", "sprite_c.NPK"}));
    // 1008 comes with the click and 1009 with the acceptance; the clear report follows last.
    EXPECT_EQ(Codes(before), (std::vector<int>{1008, 1009, -11}));
}

TEST_F(MainWndClearTest, DecliningTouchesNothing) {
    AddFiles({"!!!KZ_a.NPK"});
    // Cancelling and closing the dialog count alike: 1010 takes the place of 1009. The file
    // survives the first round, so the second starts from the same state.
    for (int answer : {CMessageDlg::kResultCancel, CMessageDlg::kResultClose}) {
        size_t before = ReportCount();
        ModalAnswerer answerer({answer});
        Click("btn_clear");
        EXPECT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(Left(), (std::vector<std::string>{"!!!KZ_a.NPK"}));
        EXPECT_EQ(Codes(before), (std::vector<int>{1008, 1010}));
    }
}

TEST_F(MainWndClearTest, NothingToSearchStillEndsWithTheCompletionMessage) {
    AddFiles({"readme.txt"});
    for (bool gameFound : {true, false}) {
        // The first round has a folder without NPK files, the second no game folder at all. Only
        // the application's path is cleared, so the text file is still there to be checked.
        if (!gameFound) CAppData::GetInstance().m_strGameDir.clear();
        size_t before = ReportCount();
        ModalAnswerer answerer({CMessageDlg::kResultSure, CMessageDlg::kResultSure});
        Click("btn_clear");
        EXPECT_EQ(answerer.seen.size(), 2u);
        EXPECT_EQ(Codes(before), (std::vector<int>{1008, 1009}));  // no clear report without NPK files
        EXPECT_EQ(Left(), (std::vector<std::string>{"readme.txt"}));
    }
}

}  // namespace
}  // namespace mainwndtest
