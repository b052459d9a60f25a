// The download window: its status line and bar, and its two buttons telling
// the owner once per install, with the real installer and an engine of the
// test's own (not started, so queued downloads simply wait).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <chrono>
#include <filesystem>
#include <thread>

#include "UiTestApp.h"
#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "support/FakeMachine.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CDownloadDlg.h"

namespace {

struct CallbackLog : IDownloadDlgCallback {
    int close = 0, finish = 0, cancel = 0;
    void OnDownloadDlgClose() override { ++close; }
    void OnDownloadDlgFinish() override { ++finish; }
    void OnDownloadDlgCancel() override { ++cancel; }
    int total() const { return close + finish + cancel; }
};

class DownloadDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureUiApp();
        CAppData& data = CAppData::GetInstance();
        data.Reset();
        std::filesystem::create_directories(m_machine.dir() / "mod");
        std::filesystem::create_directories(m_machine.dir() / "dnf_mod");
        data.m_strModDir = ((m_machine.dir() / "mod").u16string() + u"/");
        data.m_strDnfModDir = ((m_machine.dir() / "dnf_mod").u16string() + u"/");
        m_dlg = std::make_unique<CDownloadDlg>(&m_log, m_engine);
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->SendMessage(soui::WM_INITDIALOG);
        m_dlg->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        m_dlg.reset();
        CAppData::GetInstance().Reset();
    }

    void AddPackage(int32_t id, const std::string& name, bool present) {
        PluginInfo plugin;
        plugin.toolInfoId = id;
        plugin.name = name;
        plugin.downloadUrl = "https://127.0.0.1:1/" + name + ".zip";
        CAppData::GetInstance().m_mapPluginInfo[id] = plugin;
        if (present) {
            testsupport::WriteFile(m_machine.dir() / "mod" / name / "Replace_Tool" / "KZReplaceTool.exe", "x");
            testsupport::WriteFile(m_machine.dir() / "mod" / name / "Replace_Tool" / "Replace_Files" / "a.NPK", "npk");
        }
    }
    // The install worker's outcomes arrive through the notify center.
    template <class Done>
    bool PumpUntil(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            QCoreApplication::processEvents();
            soui::SNotifyCenter::getSingleton().RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    QString Status() const { return m_dlg->FindChildByName("text_progress")->GetWindowText(); }
    int Bar() const {
        auto* bar = dynamic_cast<soui::SProgress*>(m_dlg->FindChildByName("prog_download"));
        return bar ? bar->GetValue() : -1;
    }

    testsupport::FakeMachine m_machine;
    CDownloadModule m_engine;
    CallbackLog m_log;
    std::unique_ptr<CDownloadDlg> m_dlg;
};

TEST_F(DownloadDlgTest, CancelFiresOnceAndDisarmsBothButtons) {
    AddPackage(7, "pkg_a", false);
    m_dlg->StartInstall();
    EXPECT_EQ(m_engine.task_count(), 1u);
    EXPECT_EQ(Status(), QStringLiteral("插件下载中...0%(1/1)"));
    uitest::SaveShot(m_dlg.get(), "download_start");
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_cancel"));
    EXPECT_EQ(m_log.cancel, 1);
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_cancel"));
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_download_close"));
    EXPECT_EQ(m_log.total(), 1);
    EXPECT_TRUE(m_dlg->isVisible());  // the owner hides it, not the buttons

    // The download still runs and still updates the window.
    m_dlg->OnDownloadProgress(47);
    EXPECT_EQ(Bar(), 47);

    // The next install arms the window again with a fresh status line and bar;
    // now the close button speaks.
    m_dlg->StartInstall();
    EXPECT_EQ(Status(), QStringLiteral("插件下载中...0%(1/1)"));
    EXPECT_EQ(Bar(), 0);
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_download_close"));
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_cancel"));
    EXPECT_EQ(m_log.close, 1);
    EXPECT_EQ(m_log.total(), 2);
}

// Alt+F4 (the window manager's close) and Esc take the close button's way: the
// owner hears of it once and the window is not destroyed, so it can come back.
TEST_F(DownloadDlgTest, WindowManagerCloseAndEscapeAreTheCloseButton) {
    for (bool escape : {false, true}) {
        AddPackage(7, "pkg_a", false);
        m_dlg->StartInstall();
        int before = m_log.close;
        if (escape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(m_dlg.get(), &press);
        } else {
            m_dlg->close();
            m_dlg->close();  // disarmed: a second close says nothing
        }
        EXPECT_EQ(m_log.close, before + 1) << escape;
        EXPECT_TRUE(m_dlg->IsWindow()) << escape;
    }
    EXPECT_EQ(m_log.total(), m_log.close);
}

TEST_F(DownloadDlgTest, NothingSelectedCancelsAtOnce) {
    m_dlg->StartInstall();
    EXPECT_EQ(m_log.cancel, 1);
    EXPECT_EQ(Status(), QStringLiteral("插件下载中...0%(1/0)"));
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_download_close"));
    EXPECT_EQ(m_log.total(), 1);
}

TEST_F(DownloadDlgTest, ProgressShowsInTheStatusLineAndTheBar) {
    for (int32_t id = 1; id <= 7; ++id)
        AddPackage(id, "pkg_" + std::to_string(id), false);
    m_dlg->StartInstall();
    EXPECT_EQ(Bar(), 0);
    m_dlg->OnDownloadSuccess(999, m_dlg->Installer().CurrentInstallId());  // not queued: only the count moves
    m_dlg->OnDownloadProgress(47);
    EXPECT_EQ(Status(), QStringLiteral("插件下载中...47%(2/7)"));
    EXPECT_EQ(Bar(), 47);
    uitest::SaveShot(m_dlg.get(), "download_progress");
    EXPECT_EQ(m_log.total(), 0);
}

TEST_F(DownloadDlgTest, FinishFiresOnceThenTheButtonsDoNothing) {
    AddPackage(3, "pkg_present", true);
    m_dlg->StartInstall();
    ASSERT_TRUE(PumpUntil([&] { return m_log.finish == 1; }));
    EXPECT_TRUE(m_dlg->Installer().Failures().empty());
    EXPECT_EQ(m_engine.task_count(), 0u);
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_cancel"));
    ASSERT_TRUE(uitest::ClickNamed(*m_dlg, "btn_download_close"));
    EXPECT_EQ(m_log.total(), 1);
}

}  // namespace
