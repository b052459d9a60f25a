// Dialogs and small windows over the main window: centred on it and drawn at
// its factor, the toast's stay and dismissal, and the download window's bytes
// and speed. Real windows, offscreen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>
#include <pugixml.hpp>

#include "UiTestApp.h"
#include "download/CDownloadModule.h"
#include "download/EventKZDownFileProgress.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CDownloadDlg.h"
#include "ui/CKZWarningDlg.h"
#include "ui/CMessageDlg.h"

namespace {

// Stands for the main window: it zooms, and is drawn at a factor the test sets.
class MainStandIn : public soui::SHostWnd {
public:
    // Passes the factor straight to DrawAtScale, so a test picks it by number and does not depend
    // on the size of the screen.
    bool CanZoom() const override { return true; }
    void DrawAt(double scale) { DrawAtScale(scale); }
};

// The download window needs someone to report to; the tests here look at what it draws, so close,
// finish and cancel go nowhere.
struct NoCallback : IDownloadDlgCallback {
    void OnDownloadDlgClose() override {}
    void OnDownloadDlgFinish() override {}
    void OnDownloadDlgCancel() override {}
};

// Gives a test a main window of 560 x 360, moved to (20, 30) and shown, before its body runs. Draw
// then sets the factor, the window under test is opened over it, and ExpectCentredOnMain compares
// the two centres while both are on screen.
class DialogPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureUiApp();
        m_doc.load_string(R"(<SOUI width="560" height="360" resizable="0"><root colorBkgnd="#232324"/></SOUI>)");
        m_pMain = std::make_unique<MainStandIn>();
        ASSERT_TRUE(m_pMain->CreateFromXml(m_doc.document_element()));
        m_pMain->move(20, 30);
        m_pMain->show();
        QCoreApplication::processEvents();
    }
    // Events are pumped after the change so that the resize has been handled before a dialog
    // measures itself against the main window.
    void Draw(double scale) {
        m_main().DrawAt(scale);
        QCoreApplication::processEvents();
    }
    // The window's centre, which must be the main window's (halves truncate).
    static QPoint Centre(const QWidget& w) { return w.frameGeometry().topLeft() + QPoint(w.width() / 2, w.height() / 2); }
    // One pixel of slack is needed because halves are cut off twice. A window 101 wide over one
    // 448 wide starts at 173, and its centre is 173 + 50 = 223 against 224.
    void ExpectCentredOnMain(const QWidget& w) {
        const QPoint delta = Centre(w) - Centre(m_main());
        EXPECT_LE(std::abs(delta.x()), 1) << w.frameGeometry().x() << "," << w.frameGeometry().y();
        EXPECT_LE(std::abs(delta.y()), 1) << w.frameGeometry().x() << "," << w.frameGeometry().y();
    }
    // Runs `dlg` modally and looks at it once it shows.
    template <class Dialog, class Look>
    int RunAndLook(Dialog& dlg, QWidget* owner, Look look) {
        // The timer has to be armed first, since DoModal blocks until the dialog ends; it then
        // fires inside the modal loop. The lambda holds the locals by reference, so it relies on
        // this function still waiting there.
        QTimer::singleShot(100, [&] {
            look();
            dlg.EndDialog(1);
        });
        return dlg.DoModal(owner);
    }

    // Owns the nodes that document_element() points into, so it stays a member next to the window
    // built from it.
    pugi::xml_document m_doc;
    std::unique_ptr<MainStandIn> m_pMain;  // made once the application is there
    MainStandIn& m_main() { return *m_pMain; }
};

TEST_F(DialogPlacement, MessageDialogOpensOverTheMainWindowAtItsFactor) {
    // Created but not run, while the main window is still as SetUp left it: its width is the
    // unscaled one the later widths are computed from.
    CMessageDlg unowned(QStringLiteral("查看下载"), CMessageDlg::kModeCannotOpen);
    ASSERT_TRUE(unowned.Create());
    const int layoutWidth = unowned.width();
    for (double scale : {1.0, 0.8, 1.25}) {
        SCOPED_TRACE(scale);
        Draw(scale);
        for (bool withOwner : {true, false}) {
            SCOPED_TRACE(withOwner ? "owned" : "no owner: the main window stands for it");
            CMessageDlg dlg(QStringLiteral("查看下载"), CMessageDlg::kModeCannotOpen);
            // Filled while the dialog is showing. Zero matches none of the factors, so the test
            // fails if the look did not run.
            double drawn = 0;
            QSize size;
            RunAndLook(dlg, withOwner ? &m_main() : nullptr, [&] {
                drawn = dlg.Scale();
                size = dlg.size();
                ExpectCentredOnMain(dlg);
            });
            EXPECT_DOUBLE_EQ(drawn, scale);
            EXPECT_EQ(size.width(), int(layoutWidth * scale));
        }
    }
}

TEST_F(DialogPlacement, ToastFollowsTheFactorAndGoesAtAClick) {
    Draw(1.25);
    const QRect owner = m_main().frameGeometry();
    // QRect::right() is the last pixel inside, hence the + 1 for an exclusive edge: left 20 and
    // width 700 give 719, and 720 is passed.
    CKZWarningDlg toast({owner.left(), owner.top(), owner.right() + 1, owner.bottom() + 1},
                        QStringLiteral("游戏已经在运行，请关闭游戏重新尝试！"), 400, 50);
    QSize size;
    // Armed before Run, which does not return until the toast has gone.
    QTimer::singleShot(100, [&] {
        size = toast.size();
        ExpectCentredOnMain(toast);
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, toast.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, toast.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&toast, &press);
        QCoreApplication::sendEvent(&toast, &release);
    });
    // A way out if the click does nothing: the test then fails on the result -2 and does not hang.
    // With the toast as context object, the timer dies with it.
    QTimer::singleShot(10000, &toast, [&] { toast.EndDialog(-2); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(toast.Run(&m_main()), 1);
    EXPECT_LT(clock.elapsed(), 5000) << "a click dismisses it";
    // 400 x 50 at 1.25 is 500 x 62.5, and the half pixel is cut off.
    EXPECT_EQ(size, QSize(500, 62));
}

TEST_F(DialogPlacement, DownloadWindowFollowsTheMainWindowAndShowsBytesAndSpeed) {
    Draw(0.8);
    CDownloadModule engine;
    NoCallback callback;
    CDownloadDlg dlg(&callback, engine);
    ASSERT_TRUE(dlg.Create());
    // The window is shown with show() and not run modally, so the test sends the initialising
    // message itself, before anything is drawn.
    dlg.SendMessage(soui::WM_INITDIALOG);
    dlg.FollowOwner(&m_main());
    dlg.show();
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(dlg.Scale(), 0.8);
    ExpectCentredOnMain(dlg);

    auto bytes = [&] { return dlg.FindChildByName("text_bytes")->GetWindowText(); };
    constexpr int64_t kMiB = 1 << 20;
    dlg.OnDownloadBytes(0, 40 * kMiB, 0);
    EXPECT_EQ(bytes(), QStringLiteral("0.0 MB / 40.0 MB"));
    // The third argument is a time in milliseconds. 12.3 MB in 2000 ms is just under 6.15 MB/s,
    // shown as 6.1; the 27.7 MB left at that speed take about 4.5 s, shown as 0:05.
    dlg.OnDownloadBytes(kMiB * 123 / 10, 40 * kMiB, 2000);
    EXPECT_EQ(bytes(), QStringLiteral("12.3 MB / 40.0 MB · 6.1 MB/s · 剩余 0:05"));
    auto flight = [&] { return dlg.FindChildByName("text_flight")->GetWindowText(); };
    // 12.3 of 40 MB is 30.7%, cut down to 30.
    EXPECT_EQ(flight(), QStringLiteral("0 30%")) << "a package unknown to the map is named by its id";
    // A second package beside it: both in flight, the set's bytes the sum.
    dlg.OnDownloadBytes(0, 20 * kMiB, 2000, 7);
    EXPECT_EQ(flight(), QStringLiteral("0 30% · 7 0%"));
    // 40 + 20 = 60 MB in total. Just the start is compared, as the speed and time left are not the
    // point here.
    EXPECT_TRUE(bytes().startsWith(QStringLiteral("12.3 MB / 60.0 MB"))) << bytes().toStdString();
    // The engine's progress events reach it through the notify center.
    EventKZDownFileProgress progress(nullptr);
    // No package id is set, and the bytes land on package 0: its 12.3 MB become 20, package 7
    // stays at 0 of 20, so the sum reads 20 of 60.
    progress.nProgress = 50;
    progress.nBytesNow = 20 * kMiB;
    progress.nBytesTotal = 40 * kMiB;
    soui::SNotifyCenter::getSingleton().FireEventSync(&progress);
    EXPECT_TRUE(bytes().startsWith(QStringLiteral("20.0 MB / 60.0 MB"))) << bytes().toStdString();
}

}  // namespace
