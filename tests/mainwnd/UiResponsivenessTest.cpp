// The window keeps its UI thread free while the network or the disk waits: the
// longest gap between the ticks of a 10 ms timer stays far below what a wait
// on the UI thread would show (5 s for a silent report host, 3 s for a slow
// catalogue, seconds for a 64 MB package). Each case prints its figure.
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "MainWndFixture.h"
#include "platform/DebugOutput.h"
#include "ModalAnswerer.h"
#include "service/demo/DemoCatalogue.h"
#include "toolkit/qt/SEdit.h"

namespace mainwndtest {
namespace {

constexpr double kLongestGapMs = 100;

// Measures the longest time between two ticks of a 10 ms timer while alive.
class TickGapProbe {
public:
    TickGapProbe() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0) m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(10);
    }
    double LongestGapMs() const { return static_cast<double>(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};

class UiResponsivenessTest : public MainWndTest {
protected:
    static void SetUpTestSuite() {
        ToolkitApp();
        service::testing::RunningServiceOptions options;
        options.largePackageMb = 64;
        s_service = std::make_unique<service::testing::RunningService>(options);
        ASSERT_TRUE(s_service->Start()) << s_service->error();
    }

    void Search(const QString& text) {
        auto* edit = Find<soui::SEdit>("edit_search");
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText(text);
        Click("left_search");
    }

    static void Note(const char* scenario, double gapMs) {
        std::printf("[ui gap] %s: longest gap %.1f ms\n", scenario, gapMs);
        std::fflush(stdout);
    }
};

TEST_F(UiResponsivenessTest, ASilentReportHostFreezesNothing) {
    OpenMainWindow();
    ASSERT_TRUE(s_service->SetFault("silent@/commonReport/report"));
    TickGapProbe probe;
    ClickTileSwitchNoWait(0, "btn_turnon");  // a selection report
    Click("tag_pagef");                      // a tag report
    Search(QStringLiteral("界面"));          // a search report
    QTest::qWait(300);
    Note("silent report endpoint", probe.LongestGapMs());
    EXPECT_LT(probe.LongestGapMs(), kLongestGapMs);
    EXPECT_EQ(SelectedIds().size(), 1u);
}

TEST_F(UiResponsivenessTest, ASlowCatalogueFreezesNothing) {
    ASSERT_TRUE(s_service->SetFault("delay:3000@/front/toolInfo/list"));
    m_dlg = std::make_unique<CMainDlg>(CMainDlg::Folders{m_dirs.path() / "program", m_dirs.path() / "data"});
    ASSERT_TRUE(m_dlg->Create());
    QElapsedTimer init;
    init.start();
    m_dlg->SendMessage(soui::WM_INITDIALOG);
    const qint64 initMs = init.elapsed();
    std::printf("[ui gap] catalogue delay:3000: initialisation %lld ms\n", static_cast<long long>(initMs));
    EXPECT_LT(initMs, kLongestGapMs) << "the initialisation does not wait for the catalogue";
    m_dlg->ShowWindow(soui::SW_SHOWNORMAL);
    // The first paint of a new window is not a wait; the probe starts once it is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    TickGapProbe probe;
    EXPECT_TRUE(m_dlg->IsWaitingForCatalogue());
    EXPECT_TRUE(TileIds().empty());
    ASSERT_TRUE(WaitForCatalogue());
    EXPECT_EQ(TileIds().size(), 8u);
    Click("tag_pagef");  // another 3 s answer
    EXPECT_FALSE(TileIds().empty());
    Note("catalogue delay:3000", probe.LongestGapMs());
    EXPECT_LT(probe.LongestGapMs(), kLongestGapMs);
}

TEST_F(UiResponsivenessTest, ASlowGamePathServiceOnACafeMachineFreezesNothing) {
    MakeCafeMachine();
    ASSERT_TRUE(s_service->SetFault("delay:2000@/queryGamePath.htm"));
    m_dlg = std::make_unique<CMainDlg>(CMainDlg::Folders{m_dirs.path() / "program", m_dirs.path() / "data"});
    ASSERT_TRUE(m_dlg->Create());
    m_dlg->SendMessage(soui::WM_INITDIALOG);
    m_dlg->ShowWindow(soui::SW_SHOWNORMAL);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    TickGapProbe probe;
    QElapsedTimer wait;
    wait.start();
    ASSERT_TRUE(WaitForCatalogue());
    EXPECT_GE(wait.elapsed(), 1000) << "the first page waited for the game-path answer";
    EXPECT_EQ(TileIds().size(), 8u);
    Note("game-path service delay:2000", probe.LongestGapMs());
    EXPECT_LT(probe.LongestGapMs(), kLongestGapMs);
}

TEST_F(UiResponsivenessTest, ALateAnswerForAPageAlreadyLeftIsDropped) {
    OpenMainWindow();
    ASSERT_TRUE(s_service->SetFault("delay:800@/front/toolInfo/list"));
    platform::DebugOutputCapture capture;
    QTest::mouseClick(Find("btn_page2"), Qt::LeftButton, {}, Find("btn_page2")->rect().center());
    EXPECT_TRUE(m_dlg->IsWaitingForCatalogue());
    EXPECT_TRUE(Find("mod_titleview")->IsDisabled()) << "stale tiles are disabled while waiting";
    Click("btn_page3");  // before page 2's answer
    std::vector<int32_t> page3;
    for (size_t i = 16; i < 24; ++i) page3.push_back(s_service->catalogue().tools[i].toolInfoId);
    EXPECT_EQ(TileIds(), page3);
    EXPECT_TRUE(Find("btn_page3")->IsChecked());
    EXPECT_FALSE(Find("mod_titleview")->IsDisabled());
    EXPECT_TRUE(capture.Contains("catalogue answer dropped"));
}

TEST_F(UiResponsivenessTest, ExtractingA64MbPackageFreezesNothing) {
    OpenMainWindow();
    Search(QString::fromStdString(s_service->catalogue().FindTool(service::kLargeToolId)->toolName));
    ASSERT_FALSE(TileIds().empty());
    ASSERT_EQ(TileIds()[0], service::kLargeToolId);
    ClickTileSwitchNoWait(0, "btn_turnon");
    ModalAnswerer answerer({CMessageDlg::kResultClose});
    TickGapProbe probe;
    Click("mod_btn_start");
    ASSERT_TRUE(WaitFor([&] { return !answerer.seen.empty(); }, 120000));
    Note("64 MB package install", probe.LongestGapMs());
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("将NPK文件拖入ImagePacks2 重新进入游戏即可生效"));
    EXPECT_LT(probe.LongestGapMs(), kLongestGapMs);
}

}  // namespace
}  // namespace mainwndtest
