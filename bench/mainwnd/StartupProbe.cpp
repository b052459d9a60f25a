// The window program's start as the benchmark sees it: the toolkit, the start
// report and the main window offscreen, until the first page's tiles are shown
// with their icons and the window has drawn them, whether the page came from
// the service or from the answer cache. Prints "first-page-ms <ms since main>
// peak-rss-kb <VmHWM>", or "first-page-ms none" when no page came within
// KZ_BENCH_LIMIT_MS (default 30 s). With "--page-changes N" it then clicks two
// tag tabs in turn N times and prints "page-change-ms <median of tab click to
// tiles built>".
// With "--page-turns N" it turns N pages forward instead, as the page bar's
// next button does, each to its tiles shown with their icons, and prints
// "rss-kb <turn> <VmRSS>" at the start and every 50 turns, "turn-ms <median>",
// and at the end the answer cache's "wal-bytes <n> db-bytes <n>".
// The settings come from KZDNFBOX_* variables, the folders from KZ_BENCH_DIR.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cache/CAnswerCache.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/CStartUpCatalogue.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/CReportSender.h"
#include "report/ReportEvents.h"
#include "state/CAppData.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SItemPanel.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/UiResourceRegistration.h"

namespace {

long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
    return -1;
}

long PeakRssKb() { return StatusKb("VmHWM:"); }

// The picture the state store holds for a tool, as either shape of its icon
// map offers it (the bench builds against both).
template <typename Icons>
IBitmapPtr IconOf(const Icons& icons, int32_t id) {
    if constexpr (requires { icons.Find(id); }) {
        return icons.Find(id);
    } else {
        auto found = icons.find(id);
        return found == icons.end() ? nullptr : found->second;
    }
}

// The page's tiles are built when the adapter holds the page and the view made its item windows.
bool TilesBuilt(CMainDlg& dlg) {
    auto* view = dlg.FindChildByName2<soui::STileView>("mod_titleview");
    return view && dlg.TileAdapter() && !dlg.TileAdapter()->m_ids.empty() && !dlg.IsWaitingForCatalogue() &&
           view->GetItemPanel(0) != nullptr;
}

// The first page as a player sees it: every tile of the page built, each
// tool's picture loaded and set on its tile (the answers may still be on their
// way when the page came from the cache).
bool PageWithIcons(CMainDlg& dlg) {
    auto* view = dlg.FindChildByName2<soui::STileView>("mod_titleview");
    CKZAdapterTileView* adapter = dlg.TileAdapter();
    if (!view || !adapter || adapter->m_ids.empty()) return false;
    const auto& icons = CAppData::GetInstance().m_mapToolIcons;
    for (size_t i = 0; i < adapter->m_ids.size(); ++i) {
        const int32_t id = adapter->m_ids[i];
        soui::SItemPanel* panel = view->GetItemPanel(static_cast<int>(i));
        if (!panel) return false;
        if (id == 0) continue;  // the promotion tile has no icon
        auto* pic = panel->FindChildByName2<soui::SImageWnd>("mod_pic");
        IBitmapPtr icon = IconOf(icons, id);
        if (!pic || !icon || pic->GetImage() != icon) return false;
    }
    return true;
}

// Sleeps between events: the overload with a time limit returns at once when
// nothing is queued, and a spinning UI thread would take one of the two cores
// the service and the catalogue worker need.
template <typename Ready>
bool WaitUntil(CMainDlg& dlg, Ready ready, const bool& late) {
    while (!ready(dlg) && !late) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return !late;
}

// The start as the program makes it: with its answer cache where the window
// takes one, else as before (the bench builds against either).
template <typename StartUp>
auto BeginStartUp(int) -> decltype(StartUp::Begin(static_cast<CAnswerCache*>(nullptr))) {
    return StartUp::Begin(&CAnswerCache::Program());
}
template <typename StartUp>
StartUp BeginStartUp(long) {
    return StartUp::Begin();
}

// The page the page bar shows as checked.
int CheckedPage(CMainDlg& dlg) {
    auto* bar = dlg.FindChildByName2<soui::SWindow>("wnd_page");
    if (!bar) return 0;
    for (soui::SWindow* button : bar->GetChildWindows())
        if (button->IsClass("radio") && button->IsChecked()) return button->GetWindowText().toInt();
    return 0;
}

// Clicks the page bar's button of `page`; false when it shows none.
bool ClickPage(CMainDlg& dlg, int page) {
    auto* bar = dlg.FindChildByName2<soui::SWindow>("wnd_page");
    if (!bar) return false;
    for (soui::SWindow* button : bar->GetChildWindows())
        if (button->IsClass("radio") && button->IsVisible() && button->GetWindowText().toInt() == page)
            return button->PerformClick();
    return false;
}

std::uintmax_t FileBytes(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

// Turns `turns` pages forward; false when a page did not come.
bool TurnPages(CMainDlg& dlg, int turns, const bool& late) {
    std::vector<double> times;
    std::printf("rss-kb 0 %ld\n", StatusKb("VmRSS:"));
    std::fflush(stdout);
    for (int turn = 1; turn <= turns; ++turn) {
        const std::vector<int32_t> before = dlg.TileAdapter() ? dlg.TileAdapter()->m_ids : std::vector<int32_t>{};
        QElapsedTimer click;
        click.start();
        if (!ClickPage(dlg, CheckedPage(dlg) + 1)) return false;
        auto turned = [&before](CMainDlg& d) {
            return TilesBuilt(d) && d.TileAdapter()->m_ids != before && PageWithIcons(d);
        };
        if (!WaitUntil(dlg, turned, late)) return false;
        dlg.repaint();
        times.push_back(static_cast<double>(click.nsecsElapsed()) / 1e6);
        if (turn % 50 == 0) {
            std::printf("rss-kb %d %ld\n", turn, StatusKb("VmRSS:"));
            std::fflush(stdout);
        }
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) std::printf("turn-ms %.2f\n", times[times.size() / 2]);
    const std::filesystem::path db = CAnswerCache::Program().file();
    std::printf("wal-bytes %ju db-bytes %ju\n", FileBytes(db.string() + "-wal"), FileBytes(db));
    std::fflush(stdout);
    return true;
}

int LimitMs() {
    const char* limit = std::getenv("KZ_BENCH_LIMIT_MS");
    return limit && std::atoi(limit) > 0 ? std::atoi(limit) : 30000;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::SetAnsiCodePage(platform::Settings::Get().codepage);
    CReportSender& reports = CReportSender::GetInstance();
    int pageChanges = argc == 3 && std::string(argv[1]) == "--page-changes" ? std::atoi(argv[2]) : 0;
    const int pageTurns = argc == 3 && std::string(argv[1]) == "--page-turns" ? std::atoi(argv[2]) : 0;
    const char* dir = std::getenv("KZ_BENCH_DIR");
    if (!dir) return 2;

    // As the program does: the game list (and the cache's answers) before the
    // toolkit, the start report right before the main window.
    CStartUpCatalogue started = BeginStartUp<CStartUpCatalogue>(0);
    soui::SApplication app("SOUIHOST");
    soui::RegisterVScrollbarSkin(app);
    app.AttachNotifyCenter(soui::SNotifyCenter::getSingleton());
    kzui::RegisterNamedIds(app);
    if (!kzui::RegisterUiResources(app)) return 3;
    soui::RegisterImageMask(app);
    soui::RegisterRadio2(app);
    app.SetToolTipFactory(soui::ToolTipFactory());
    {
        ReportAppStart();
        CMainDlg dlg(CMainDlg::Folders{std::filesystem::path(dir) / "program", std::filesystem::path(dir) / "data"},
                     std::move(started));
        if (!dlg.Create()) return 4;
        dlg.SendMessage(soui::WM_INITDIALOG);
        dlg.ShowWindow(soui::SW_SHOWNORMAL);
        bool late = false;
        QTimer::singleShot(LimitMs(), [&late] { late = true; });
        const bool shown = WaitUntil(dlg, PageWithIcons, late);
        if (!shown) {
            std::printf("first-page-ms none\n");
            std::fflush(stdout);
            dlg.DestroyWindow();
            pageChanges = 0;
        } else {
            dlg.repaint();  // drawn, not only built
            std::printf("first-page-ms %lld peak-rss-kb %ld\n", static_cast<long long>(sinceStart.elapsed()),
                        PeakRssKb());
            std::fflush(stdout);
        }

        if (shown && pageTurns > 0) {
            // The turns start from the answers, not from the cache.
            const bool never = false;
            WaitUntil(dlg, TilesBuilt, never);
            bool turnLate = false;
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, [&turnLate] { turnLate = true; });
            limit.start(LimitMs() * 10);
            if (!TurnPages(dlg, pageTurns, turnLate)) std::printf("turn none\n");
            std::fflush(stdout);
        }

        std::vector<double> times;
        const bool never = false;
        // The page changes start from the answers, not from the cache.
        if (pageChanges > 0) WaitUntil(dlg, TilesBuilt, never);
        const char* tabs[] = {"tag_pagef", "tag_pageg"};
        for (int i = 0; i < pageChanges; ++i) {
            soui::SWindow* tab = dlg.FindChildByName(tabs[i % 2]);
            if (!tab) return 5;
            QElapsedTimer click;
            click.start();
            QTest::mouseClick(tab, Qt::LeftButton, {}, tab->rect().center());
            WaitUntil(dlg, TilesBuilt, never);
            times.push_back(static_cast<double>(click.nsecsElapsed()) / 1e6);
        }
        if (!times.empty()) {
            std::sort(times.begin(), times.end());
            std::printf("page-change-ms %.2f\n", times[times.size() / 2]);
            std::fflush(stdout);
        }
        if (dlg.IsWindow()) dlg.DestroyWindow();
    }
    reports.Shutdown();
    soui::SNotifyCenter::getSingleton().Clear();
    app.DetachNotifyCenter();
    return 0;
}
