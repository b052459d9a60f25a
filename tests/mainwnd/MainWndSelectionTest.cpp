// Turning tools on and off in the tiles and the selection list, the conflict
// question, and the apply flow with its refusals, download window and result.
#include <QFile>
#include <QProcess>

#include "MainWndFixture.h"
#include "ModalAnswerer.h"
#include "platform/TextCodec.h"
#include "ui/CDownloadDlg.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;

// The tests speak in tool ids, while the fixture's tile calls take a position on the page shown.
// These helpers look the position up again on each use, so they stay right after a page change.
class MainWndSelectionTest : public MainWndTest {
protected:
    // The tile index of `id` on the page shown.
    int TileOf(int32_t id) {
        // The result is -1 when `id` is not on the page shown. TurnOn passes that on unchecked, so
        // a test must first bring up the page that holds the tool.
        auto ids = TileIds();
        auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
    }
    void TurnOn(int32_t id) { ClickTileSwitch(TileOf(id), "btn_turnon"); }
    // at() throws on an unknown id, where operator[] would add an empty entry to the application's
    // own map.
    std::string Name(int32_t id) { return CAppData::GetInstance().m_mapTileTools.at(id).toolName; }
    // The detail of a switch report: the count of tools, then the name.
    std::string Patch(int32_t id) { return "1、" + Name(id); }
    // Each button offers the opposite state, so a tool is on when btn_turnoff shows and btn_turnon
    // is hidden. A tile that is not on the page also gives false, so an EXPECT_FALSE here proves
    // something only while the tile is shown.
    bool TileShowsOn(int32_t id) {
        soui::SItemPanel* panel = TilePanel(TileOf(id));
        return panel && panel->FindChildByName("btn_turnoff")->isVisible() &&
               !panel->FindChildByName("btn_turnon")->isVisible();
    }
};

TEST_F(MainWndSelectionTest, TurningOnWithoutConflictListsTheToolAndReportsIt) {
    OpenMainWindow();
    // Marks the place in the reports, so that ReportsSince(before) returns just the rows the steps
    // below add.
    size_t before = ReportCount();
    TurnOn(1003);
    TurnOn(1004);
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1003, 1004}));
    EXPECT_TRUE(TileShowsOn(1003));
    // A switch on is reported as {1, 1, ...} and a switch off as {1, 2, ...}. Two clicks give two
    // rows with a count of one each, not one row for both tools.
    EXPECT_EQ(ReportsSince(before), (std::vector<ReportRow>{{1, 1, Patch(1003)}, {1, 1, Patch(1004)}}));
    // The rows show the tools' names.
    ASSERT_NE(RowPanel(1), nullptr);
    // Rows count from zero, so row 1 is the second tool turned on, 1004.
    EXPECT_EQ(RowPanel(1)->FindChildByName("text_modname")->GetWindowText().toStdString(), Name(1004));
    EXPECT_TRUE(RowPanel(1)->FindChildByName("btn_turnoff")->isVisible());
    EXPECT_FALSE(RowPanel(1)->FindChildByName("btn_turnon")->isVisible());
    // The result is ignored on purpose: the wait only gives the icon a chance to be in the
    // screenshot, and a slow icon does not fail the test.
    WaitFor([&] { return CAppData::GetInstance().m_mapToolIcons.count(1004) > 0; }, 5000);
    SaveScreenshot(m_dlg.get(), "mainwnd_selection");

    ClickTileSwitch(TileOf(1003), "btn_turnoff");
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1004}));
    EXPECT_FALSE(TileShowsOn(1003));
}

TEST_F(MainWndSelectionTest, AConflictAsksAndAcceptingDropsTheConflictingTools) {
    OpenMainWindow();
    TurnOn(1001);  // 1001 names 1002 in its conflicts
    size_t before = ReportCount();
    // The answerer has to exist before the click, because the question is asked and answered
    // inside TurnOn. That is why `seen` can be checked right after it without waiting.
    ModalAnswerer answerer({CMessageDlg::kResultSure});
    TurnOn(1002);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text.toStdU16String(),
              u"当前应用插件与 " + platform::AnsiToWide(Name(1001)) + u" 存在冲突关系，请选择启用mod！");
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1002}));
    EXPECT_FALSE(TileShowsOn(1001));
    EXPECT_TRUE(TileShowsOn(1002));
    // The order matters: the dropped tool's switch off is reported before the new tool's switch
    // on.
    EXPECT_EQ(ReportsSince(before), (std::vector<ReportRow>{{1, 2, Patch(1001)}, {1, 1, Patch(1002)}}));
}

TEST_F(MainWndSelectionTest, DecliningAConflictUndoesTheSwitch) {
    // Closing the question must count as declining it, so both answers go through the same checks.
    for (int answer : {CMessageDlg::kResultCancel, CMessageDlg::kResultClose}) {
        SCOPED_TRACE(answer);
        OpenMainWindow();
        TurnOn(1001);
        // Taken after 1001 is on, so its own report is left out and an empty result means the
        // declined switch reported nothing.
        size_t before = ReportCount();
        ModalAnswerer answerer({answer});
        TurnOn(1002);
        EXPECT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1001}));
        EXPECT_TRUE(TileShowsOn(1001));
        EXPECT_FALSE(TileShowsOn(1002));
        EXPECT_TRUE(ReportsSince(before).empty());
        // Drops this round's window, so the second answer is tried on one opened afresh.
        m_dlg.reset();
    }
}

TEST_F(MainWndSelectionTest, TheRuleLooksOnlyAtTheSelectedToolsConflictLists) {
    OpenMainWindow();
    // No question is expected. Were one asked, this answer would accept it, and both checks below
    // would fail.
    ModalAnswerer answerer({CMessageDlg::kResultSure});
    TurnOn(1002);
    TurnOn(1001);  // 1002 does not name 1001: no question
    EXPECT_TRUE(answerer.seen.empty());
    // The list keeps the order of turning on, not the order of the ids.
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1002, 1001}));
}

TEST_F(MainWndSelectionTest, ASwitchOffInTheListSurvivesAPageChange) {
    OpenMainWindow();
    TurnOn(1003);
    Click("btn_page2");
    // With the tile off the page, the row in the selection list is the only switch left for 1003.
    ASSERT_EQ(TileOf(1003), -1);
    size_t before = ReportCount();
    ASSERT_NE(RowPanel(0), nullptr);
    soui::SWindow* off = RowPanel(0)->FindChildByName("btn_turnoff");
    Click(off);
    EXPECT_TRUE(SelectedIds().empty());
    EXPECT_EQ(ReportsSince(before), (std::vector<ReportRow>{{1, 2, Patch(1003)}}));
    // The tile was not on show when its tool went off, so it has to pick up the new state when its
    // page returns.
    Click("btn_page1");
    EXPECT_FALSE(TileShowsOn(1003));
}

TEST_F(MainWndSelectionTest, ApplyRefusesWhileTheGameRunsAndHintsOnAnEmptySelection) {
    OpenMainWindow();
    {
        ModalAnswerer answerer;
        Click("mod_btn_start");
        ASSERT_EQ(answerer.seen.size(), 1u);
        // The empty selection is answered by a dialog and the running game by a toast, which tells
        // the two refusals apart besides their text.
        EXPECT_FALSE(answerer.seen[0].toast);
        EXPECT_EQ(answerer.seen[0].text, QStringLiteral("请先在左侧选择想要的补丁，再点我哦！"));
    }
    // With a tool selected, the empty selection can no longer be what stops the next apply.
    TurnOn(1003);
    // A copy of sleep named DNF.exe plays the game.
    fs::path game = m_dirs.path() / "DNF.exe";
    ASSERT_TRUE(QFile::copy("/bin/sleep", QString::fromStdString(game.string())));
    QProcess process;
    // Thirty seconds is far longer than the check needs; the process is killed below, not waited
    // out.
    process.start(QString::fromStdString(game.string()), {"30"});
    ASSERT_TRUE(process.waitForStarted());
    {
        ModalAnswerer answerer;
        Click("mod_btn_start");
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_TRUE(answerer.seen[0].toast);
        EXPECT_EQ(answerer.seen[0].text, QStringLiteral("游戏已经在运行，请关闭游戏重新尝试！"));
    }
    // The refusal comes before the download window is even created.
    EXPECT_EQ(m_dlg->DownloadDlg(), nullptr);
    // A process left running under this name could make a later test's apply refuse.
    process.kill();
    process.waitForFinished();
}

TEST_F(MainWndSelectionTest, ApplyDownloadsThePackagesAndEndsWithTheCompletionMessage) {
    OpenMainWindow();
    TurnOn(1004);
    TurnOn(1003);
    size_t before = ReportCount();
    // Cancel stands for the second button of the completion message, so this answer is what leads
    // to the one entry in m_opened.
    ModalAnswerer answerer({CMessageDlg::kResultCancel});
    Click("mod_btn_start");
    // The window exists as soon as the click returns, while the packages are still to come; hence
    // the long wait for the message.
    ASSERT_NE(m_dlg->DownloadDlg(), nullptr);
    SaveScreenshot(m_dlg->DownloadDlg(), "downloadwnd");
    ASSERT_TRUE(WaitFor([&] { return !answerer.seen.empty(); }, 30000));
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("将NPK文件拖入ImagePacks2 重新进入游戏即可生效"));
    EXPECT_FALSE(m_dlg->DownloadDlg()->isVisible());
    EXPECT_FALSE(m_dlg->GetRoot()->IsDisabled());
    // The second button opens the output folder.
    CAppData& app = CAppData::GetInstance();
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].second.toStdU16String(), app.m_strDnfModDir);

    // Each package's NPK files are in its output folder.
    std::map<int32_t, PluginInfo> packages;
    {
        // The map is copied under the guard, which is released at the end of the block, so the
        // folders are walked without holding the lock.
        auto guard = app.LockPluginInfo();
        packages = app.m_mapPluginInfo;
    }
    ASSERT_EQ(packages.size(), 2u);
    for (const auto& [id, plugin] : packages) {
        fs::path folder = fs::path(app.m_strDnfModDir) / plugin.name;
        int npk = 0;
        // With an error code, a missing folder yields an empty walk instead of an exception: npk
        // stays 0 and the check below fails with the folder's name.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".NPK" || entry.path().extension() == ".npk") ++npk;
        EXPECT_GT(npk, 0) << folder;
    }
    bool downloadReported = false;
    for (const ReportRow& row : ReportsSince(before)) downloadReported |= row.code == 17;
    EXPECT_TRUE(downloadReported);

    // A second apply reuses the window.
    CDownloadDlg* first = m_dlg->DownloadDlg();
    Click("mod_btn_start");
    // The same answerer is still counting, so the second apply's message brings the total to 2.
    ASSERT_TRUE(WaitFor([&] { return answerer.seen.size() == 2; }, 30000));
    EXPECT_EQ(m_dlg->DownloadDlg(), first);
}

TEST_F(MainWndSelectionTest, FailedPackagesEndTheApplyWithAMessageNamingThem) {
    OpenMainWindow();
    TurnOn(1003);
    TurnOn(1004);
    TurnOn(1008);
    // The fault is bound to one path, so 1003 still downloads and the apply ends with one success
    // and two failures.
    ASSERT_TRUE(s_service->SetFault("error500@/files/packages/kz_1004.zip"));
    // A package the service no longer has answers 404.
    const fs::path gone = s_service->dataDir() / "files" / "packages" / "kz_1008.zip";
    const fs::path aside = s_service->dataDir() / "kz_1008.zip.aside";
    fs::rename(gone, aside);
    ModalAnswerer answerer({CMessageDlg::kResultSure});
    Click("mod_btn_start");
    // Kept in a variable, since the package must be moved back before anything can end the test. A
    // failing ASSERT here would return at once and leave the service without kz_1008.zip.
    const bool ended = WaitFor([&] { return !answerer.seen.empty(); }, 60000);
    fs::rename(aside, gone);
    ASSERT_TRUE(ended);
    const QString text = answerer.seen[0].text;
    EXPECT_NE(answerer.seen[0].title, QStringLiteral("下载成功"));
    auto name = [&](int32_t id) { return QString::fromStdU16String(platform::AnsiToWide(CAppData::GetInstance().m_mapTileTools[id].toolName)); };
    // Each named with its own cause, the network and the disk not blamed alike.
    EXPECT_TRUE(text.contains(name(1004) + QStringLiteral("（服务器返回了 HTTP 状态 500）"))) << text.toStdString();
    EXPECT_TRUE(text.contains(name(1008) + QStringLiteral("（服务器返回了 HTTP 状态 404）"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("网络和磁盘空间"))) << text.toStdString();
    EXPECT_FALSE(text.contains(name(1003))) << "only the failed patches are named";
    EXPECT_TRUE(m_opened.empty()) << "the failure message opens nothing";
    EXPECT_FALSE(m_dlg->DownloadDlg()->isVisible());
    EXPECT_FALSE(m_dlg->GetRoot()->IsDisabled());
    for (const char* failed : {"kz_1004", "kz_1008"}) {
        std::error_code ec;
        const fs::path folder = fs::path(CAppData::GetInstance().m_strDnfModDir) / failed;
        // A failed patch may leave no folder or an empty one, but no files.
        EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder, ec)) << "no NPK of a failed patch: " << failed;
    }
}

}  // namespace
}  // namespace mainwndtest
