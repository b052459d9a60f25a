#pragma once
// A main window against the stand-in service, offscreen. The service runs once
// per suite; every test gets a fresh state store, a fake machine (registry,
// Wine prefix) and its own folder tree, and a recording shell opener.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <memory>

#include "state/CAppData.h"
#include "mainwnd/CKZAdapterListView.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/ShellOpen.h"
#include "report/CReportSender.h"
#include "service/testing/RunningService.h"
#include "support/FakeMachine.h"
#include "support/TempDir.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SItemPanel.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/UiResourceRegistration.h"

namespace mainwndtest {

// The Qt and toolkit applications of the test program, made once.
inline soui::SApplication& ToolkitApp() {
    static int argc = 1;
    static char arg0[] = "mainwnd_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* qtApp = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    static soui::SApplication* app = [] {
        auto* a = new soui::SApplication("SOUIHOST");
        soui::RegisterVScrollbarSkin(*a);
        a->AttachNotifyCenter(soui::SNotifyCenter::getSingleton());
        kzui::RegisterNamedIds(*a);
        kzui::RegisterUiResources(*a);
        soui::RegisterImageMask(*a);
        soui::RegisterRadio2(*a);
        a->SetToolTipFactory(soui::ToolTipFactory());
        return a;
    }();
    (void)qtApp;
    return *app;
}

// Runs the event loop until `done` holds or `ms` pass.
inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QTest::qWait(10);
    return done();
}

// Saves the window when KZ_SCREENSHOT_DIR names a folder (kept out of the repository).
inline void SaveScreenshot(QWidget* w, const QString& name) {
    QByteArray dir = qgetenv("KZ_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The fields of a report body (tab-terminated).
inline std::vector<std::string> ReportFields(const std::string& body) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : body) {
        if (c == '\t') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return fields;
}

struct ReportRow {
    int action = -1;
    int code = -1;
    std::string detail;
    bool operator==(const ReportRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ReportRow& r) {
    return os << "{" << r.action << "," << r.code << ",\"" << r.detail << "\"}";
}

class MainWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ToolkitApp();
        s_service = std::make_unique<service::testing::RunningService>();
        ASSERT_TRUE(s_service->Start()) << s_service->error();
    }
    static void TearDownTestSuite() { s_service.reset(); }

    void SetUp() override {
        platform::Settings::Set(s_service->Settings());
        m_machine = std::make_unique<testsupport::FakeMachine>();
        CAppData::GetInstance().Reset();
        SetShellOpener([this](ShellTarget kind, const QString& target) { m_opened.push_back({kind, target}); });
    }

    void TearDown() override {
        m_dlg.reset();
        SetShellOpener({});
        s_service->ClearFaults();
        m_machine.reset();
    }

    // An internet-cafe client: its seat panel is registered.
    void MakeCafeMachine() {
        m_machine->WriteSystemReg("[Software\\\\Classes\\\\seatpanel\\\\shell\\\\open\\\\command]\n@=\"c:\\\\seat.exe\"\n");
    }

    // Creates, initialises and shows the main window; it keeps its selection
    // in `stateDir` when one is given.
    void OpenMainWindow(const std::filesystem::path& stateDir = {}) {
        CMainDlg::Folders folders{m_dirs.path() / "program", m_dirs.path() / "data"};
        folders.stateDir = stateDir;
        m_dlg = std::make_unique<CMainDlg>(folders);
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->SendMessage(soui::WM_INITDIALOG);
        m_dlg->ShowWindow(soui::SW_SHOWNORMAL);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        // The window shows at once; its catalogue answers come from the worker.
        ASSERT_TRUE(WaitForCatalogue());
    }

    // Waits until the catalogue answers the window asked for have been shown.
    bool WaitForCatalogue() {
        return WaitFor([this] { return !m_dlg || !m_dlg->IsWaitingForCatalogue(); });
    }

    template <class T = soui::SWindow>
    T* Find(const std::string& name) {
        return m_dlg->FindChildByName2<T>(name);
    }

    // A left click in the middle of a control, as the user makes it, and the
    // catalogue answer it asks for.
    void Click(soui::SWindow* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->GetName();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        ASSERT_TRUE(WaitForCatalogue());
    }
    void Click(const std::string& name) { Click(Find(name)); }

    std::vector<int32_t> TileIds() const { return m_dlg->TileAdapter()->m_ids; }
    std::vector<int32_t> SelectedIds() const { return m_dlg->ListAdapter()->GetToolIds(); }

    // The item window of tile `index` / row `index` (null when not on screen).
    soui::SItemPanel* TilePanel(int index) {
        auto* view = Find<soui::STileView>("mod_titleview");
        return view ? view->GetItemPanel(index) : nullptr;
    }
    soui::SItemPanel* RowPanel(int index) {
        auto* view = Find<soui::SListView>("lv_selected");
        return view ? view->GetItemPanel(index) : nullptr;
    }
    // Clicks a tile's switch without waiting for anything after it.
    void ClickTileSwitchNoWait(int index, const char* button) {
        soui::SItemPanel* panel = TilePanel(index);
        ASSERT_NE(panel, nullptr) << "tile " << index;
        soui::SWindow* w = panel->FindChildByName(button);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Clicks the switch "btn_turnon"/"btn_turnoff" of a tile.
    void ClickTileSwitch(int index, const char* button) {
        soui::SItemPanel* panel = TilePanel(index);
        ASSERT_NE(panel, nullptr) << "tile " << index;
        Click(panel->FindChildByName(button));
    }

    // The reports the service accepted since `from` (an index into all reports).
    static std::vector<ReportRow> ReportsSince(size_t from) {
        FlushReports();
        std::vector<ReportRow> rows;
        auto reports = s_service->Reports();
        for (size_t i = from; i < reports.size(); ++i) {
            auto f = ReportFields(reports[i].body);
            if (f.size() < 13) continue;
            rows.push_back({std::stoi(f[9]), std::stoi(f[10]), f[12]});
        }
        return rows;
    }
    static size_t ReportCount() {
        FlushReports();
        return s_service->Reports().size();
    }
    // Reports go out from the sender's thread; this waits until all raised so far are posted.
    static void FlushReports() { EXPECT_TRUE(CReportSender::GetInstance().Flush(std::chrono::seconds(30))); }

    // The catalogue tools that carry `tagId`, in catalogue order.
    static std::vector<int> ToolsWithTag(int tagId) {
        std::vector<int> ids;
        for (const auto& tool : s_service->catalogue().tools)
            if (std::find(tool.tagIds.begin(), tool.tagIds.end(), tagId) != tool.tagIds.end()) ids.push_back(tool.toolInfoId);
        return ids;
    }

    static inline std::unique_ptr<service::testing::RunningService> s_service;
    std::unique_ptr<testsupport::FakeMachine> m_machine;
    testsupport::TempDir m_dirs;
    std::unique_ptr<CMainDlg> m_dlg;
    std::vector<std::pair<ShellTarget, QString>> m_opened;
};

}  // namespace mainwndtest
