// The selection kept in the state folder: back after a restart, without the
// tools the catalogue no longer holds (named in the list panel), and empty
// when the kept file is damaged or not ours.
#include <fstream>

#include "MainWndFixture.h"
#include "mainwnd/SelectionFile.h"
#include "platform/TextCodec.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class MainWndKeptSelectionTest : public MainWndTest {
protected:
    void OpenKeeping() { OpenMainWindow(StateDir()); }
    // The program ends; the next start finds only what it keeps on disk.
    void Restart() {
        m_dlg.reset();
        CAppData::GetInstance().Reset();
        OpenKeeping();
    }
    fs::path StateDir() const { return m_dirs.path() / "state" / "kzdnfbox"; }
    fs::path KeptFile() const { return StateDir() / kSelectionFileName; }
    void TurnOn(int32_t id) {
        auto ids = TileIds();
        auto it = std::find(ids.begin(), ids.end(), id);
        ASSERT_NE(it, ids.end()) << id;
        ClickTileSwitch(static_cast<int>(it - ids.begin()), "btn_turnon");
    }
    bool ListNoteShown() {
        soui::SWindow* note = Find("text_listnote");
        return note && note->isVisible();
    }
    QString ListNote() { return Find("text_listnote")->GetWindowText(); }
};

TEST_F(MainWndKeptSelectionTest, TheSelectionComesBackAfterARestart) {
    OpenKeeping();
    EXPECT_TRUE(SelectedIds().empty());
    TurnOn(1004);
    TurnOn(1003);
    Restart();
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1004, 1003}));
    EXPECT_TRUE(m_dlg->TileAdapter()->IsSelected(1003));
    EXPECT_TRUE(m_dlg->TileAdapter()->IsSelected(1004));
    EXPECT_FALSE(ListNoteShown());

    // Turned off from the selection list: gone after the next restart too.
    soui::SItemPanel* row = RowPanel(0);
    ASSERT_NE(row, nullptr);
    Click(row->FindChildByName("btn_turnoff"));
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1003}));
    Restart();
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1003}));
}

TEST_F(MainWndKeptSelectionTest, AToolTheCatalogueNoLongerHoldsIsDroppedAndNamed) {
    ASSERT_TRUE(WriteSelectionFile(KeptFile(), {{1003, ""}, {99999, "旧的补丁"}, {1004, ""}}));
    OpenKeeping();
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1003, 1004}));
    ASSERT_TRUE(ListNoteShown());
    EXPECT_EQ(ListNote(), QStringLiteral("已下架，已从已选择中移除：旧的补丁"));
    // What is kept now is what the window shows, with the catalogue's names.
    std::vector<SelectedTool> kept = ReadSelectionFile(KeptFile());
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, 1003);
    EXPECT_EQ(kept[0].name,
              platform::WideToUtf8(platform::AnsiToWide(CAppData::GetInstance().m_mapTileTools.at(1003).toolName)));
}

TEST_F(MainWndKeptSelectionTest, ADamagedOrForeignFileGivesAnEmptySelection) {
    const std::string good = "kzdnfbox selection 1\n1003\ta\n";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", "\x89PNG\r\n\x1a\n\0\0\0garbage"s},
        {"another header", "selection 2\n1003\ta\n"},
        {"no header", "1003\ta\n"},
        {"cut short", good + "1004\tb"},
        {"not a number", good + "10x4\tb\n"},
        {"out of range", good + "99999999999\tb\n"},
        {"negative", good + "-4\tb\n"},
        {"twice", good + "1003\ta\n"},
        {"empty", ""},
        {"too large", good + std::string(300 * 1024, 'x') + "\n"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        fs::create_directories(StateDir());
        std::ofstream(KeptFile(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_TRUE(ReadSelectionFile(KeptFile()).empty());
    }
    // The window starts with nothing selected and says nothing of it; the
    // next change replaces the file.
    std::ofstream(KeptFile(), std::ios::binary | std::ios::trunc) << "\x89PNG\r\n\x1a\ngarbage";
    OpenKeeping();
    EXPECT_TRUE(SelectedIds().empty());
    EXPECT_FALSE(ListNoteShown());
    TurnOn(1003);
    EXPECT_EQ(ReadSelectionFile(KeptFile()).size(), 1u);
    // A state folder that is a file: the selection still works for this run.
    m_dlg.reset();
    CAppData::GetInstance().Reset();
    fs::remove_all(StateDir());
    std::ofstream(StateDir()) << "not a folder";
    OpenKeeping();
    TurnOn(1003);
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1003}));
}

}  // namespace
}  // namespace mainwndtest
