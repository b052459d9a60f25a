// The message dialog's size, modes and results, and the toast's placement and
// self-closing, on real windows (offscreen).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include "UiTestApp.h"
#include "toolkit/core/Events.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SFocusChain.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CKZWarningDlg.h"
#include "ui/CMessageDlg.h"

namespace {

// Runs the message dialog and the toast as real windows and checks their size, captions, button
// places, results and timing. Tests of looks use InitDialog, which shows the dialog without a
// modal loop, and read the controls through TextOf. Tests of results call DoModal or Run, which
// block, so the click, key or reading has to be queued on a timer beforehand and runs inside that
// loop. A second, longer timer ends most of these loops with -2, a value no row expects, so a
// dialog that does not react fails the test instead of hanging it.
QString TextOf(soui::SHostWnd& host, const std::string& name) {
    soui::SWindow* w = host.FindChildByName(name);
    // A missing control yields a text that no test expects, so the comparison fails instead of
    // following a null pointer.
    return w ? w->GetWindowText() : QStringLiteral("<missing>");
}

// A dialog built and initialised as DoModal would, but not run.
std::unique_ptr<CMessageDlg> InitDialog(const QString& message, int mode) {
    uitest::EnsureUiApp();
    auto dlg = std::make_unique<CMessageDlg>(message, mode);
    if (!dlg->Create())
        return nullptr;
    dlg->SendMessage(soui::WM_INITDIALOG);
    dlg->show();
    QCoreApplication::processEvents();
    return dlg;
}

TEST(MessageDlgTest, HeightGrowsTwentyPixelsPerTwentyFiveCodeUnits) {
    // The heights follow 124 + 20 * (units / 25) with whole division: 24 units still give 124, 25
    // give 144 and 50 give 164. The rows sit on both sides of each step.
    struct Row {
        int units, height;
    } rows[] = {{0, 124}, {24, 124}, {25, 144}, {49, 144}, {50, 164}};
    for (const Row& row : rows) {
        EXPECT_EQ(CMessageDlg::HeightFor(row.units), row.height) << row.units;
        auto dlg = InitDialog(QString(row.units, QChar(u'补')), 7);
        ASSERT_TRUE(dlg);
        // Checks the window itself as well as HeightFor, so the dialog must really use the
        // computed height. The width stays 340.
        EXPECT_EQ(dlg->size(), QSize(340, row.height)) << row.units;
    }
    // Code units, not characters: one character outside the BMP counts twice.
    QString twentyFive = QString(23, QChar(u'a')) + QString::fromUcs4(U"\U0001F600");
    // 23 letters and one surrogate pair make 25 units. Counting characters would give 24 and a
    // height of 124, not the 144 expected below.
    ASSERT_EQ(twentyFive.size(), 25);
    auto dlg = InitDialog(twentyFive, 7);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->height(), 144);
}

TEST(MessageDlgTest, EachModeSetsTitleCaptionsAndButtons) {
    struct Row {
        int mode;
        const char16_t* title;
        const char16_t* sure;
        const char16_t* cancel;  // null: hidden, "btn_sure" centred
        const char16_t* message;
    } rows[] = {
        {1, u"下载成功", u"使用教程", u"查看下载", u"将NPK文件拖入ImagePacks2 重新进入游戏即可生效"},
        {2, u"清除本地插件", u"确定", u"取消", u"该操作将会清除本地所有已应用的Tamsel插件，是否继续！"},
        {3, u"删除成功", u"确定", nullptr, u"Tamsel补丁已经全部清除！"},
        {4, u"插件冲突提示", u"开启这个", u"保持原工具", u"当前应用插件与 甲,乙 存在冲突关系，请选择启用mod！"},
        {5, u"亲爱的用户", u"好用 下载带回家", u"继续退出", u"亲爱的用户，您对TamselZEDorez的评分如何"},
        {6, u"免责声明", u"确定", nullptr, u"所有补丁以及素材均来自网络第三方，软件仅供学习交流，不收取任何费用"},
        {7, u"温馨提示", u"确定", nullptr, u"请先在左侧选择想要的补丁，再点我哦！"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const QString message = QString::fromUtf16(row.message);
        auto dlg = InitDialog(message, row.mode);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(TextOf(*dlg, "wnd_title"), QString::fromUtf16(row.title));
        // The message is shown as the caller passed it; the mode decides the title and the
        // captions, not this text.
        EXPECT_EQ(TextOf(*dlg, "text_warning"), message);
        EXPECT_EQ(TextOf(*dlg, "btn_sure"), QString::fromUtf16(row.sure));
        soui::SWindow* sure = dlg->FindChildByName("btn_sure");
        soui::SWindow* cancel = dlg->FindChildByName("btn_cancel");
        ASSERT_TRUE(sure && cancel);
        EXPECT_TRUE(sure->isVisible());
        EXPECT_EQ(cancel->isVisible(), row.cancel != nullptr);
        // Button places are measured from the bottom because the message sets the height. The 15
        // units of mode 3 give 124 and put its button at 120, 84; the 29 units of mode 2 give 144
        // and put the buttons at y = 104.
        const int h = dlg->height();
        if (row.cancel) {
            EXPECT_EQ(TextOf(*dlg, "btn_cancel"), QString::fromUtf16(row.cancel));
            // 170 is half the width of 340. Cancel covers 60 to 160 and confirm starts at 180,
            // which leaves a gap of 20 around the middle.
            EXPECT_EQ(cancel->geometry(), QRect(170 - 110, h - 40, 100, 30));
            EXPECT_EQ(sure->geometry(), QRect(170 + 10, h - 40, 100, 30));
        } else {
            EXPECT_EQ(sure->geometry(), QRect(170 - 50, h - 40, 100, 30));
        }
        uitest::SaveShot(dlg.get(), QString("message_mode%1").arg(row.mode));
    }
}

// A mode without an entry leaves the title and captions as the layout has them, while the message
// is still filled in.
TEST(MessageDlgTest, ModeOutsideTheTableKeepsTheLayoutTexts) {
    for (int mode : {0, 9}) {
        auto dlg = InitDialog(QStringLiteral("x"), mode);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(TextOf(*dlg, "wnd_title"), QStringLiteral("插件冲突提示"));
        EXPECT_EQ(TextOf(*dlg, "btn_sure"), QStringLiteral("删除冲突插件"));
        EXPECT_EQ(TextOf(*dlg, "btn_cancel"), QStringLiteral("取消应用此插件"));
        EXPECT_EQ(TextOf(*dlg, "text_warning"), QStringLiteral("x"));
    }
}

TEST(MessageDlgTest, ButtonsEndTheDialogWithTheirResults) {
    uitest::EnsureUiApp();
    // The result belongs to the button, whatever the mode: 1 for "btn_sure", 2 for "btn_cancel"
    // and 3 for "btn_close".
    struct Row {
        int mode;
        const char* button;
        int result;
    } rows[] = {
        {1, "btn_sure", 1}, {1, "btn_cancel", 2}, {1, "btn_close", 3}, {3, "btn_sure", 1},
        {3, "btn_close", 3}, {5, "btn_close", 3}, {5, "btn_cancel", 2}, {6, "btn_sure", 1}, {7, "btn_sure", 1},
    };
    for (const Row& row : rows) {
        CMessageDlg dlg(QStringLiteral("消息"), row.mode);
        bool clicked = false;
        // With a delay of 0 it fires once DoModal runs its event loop, when the dialog is there to
        // be clicked. It must be queued first, as DoModal returns only when the dialog has ended.
        QTimer::singleShot(0, [&] { clicked = uitest::ClickNamed(dlg, row.button); });
        // A safety net: a click that does nothing must not hang the test.
        QTimer::singleShot(3000, &dlg, [&] { dlg.EndDialog(-2); });
        EXPECT_EQ(dlg.DoModal(), row.result) << row.mode << " " << row.button;
        EXPECT_TRUE(clicked);
    }
}

TEST(MessageDlgTest, StandardConfirmAndCancelCommandsEndIt) {
    uitest::EnsureUiApp();
    for (int command : {soui::IDOK, soui::IDCANCEL}) {
        CMessageDlg dlg(QStringLiteral("消息"), 2);
        QTimer::singleShot(0, [&] {
            // The command goes straight to the handler with no sending control, so the id alone
            // decides, and DoModal must return that same id.
            soui::EventCmd evt(nullptr);
            evt.idFrom = command;
            dlg._HandleEvent(&evt);
        });
        QTimer::singleShot(3000, &dlg, [&] { dlg.EndDialog(-2); });
        EXPECT_EQ(dlg.DoModal(), command);
    }
}

// The window manager's close is the close button; Enter confirms; Esc cancels
// except where the cancel answer opens the output folder (1) or exits (5).
TEST(MessageDlgTest, WindowManagerCloseAndKeysEndItAsTheirButtons) {
    uitest::EnsureUiApp();
    enum How { kWmClose, kEnter, kEscape };
    struct Row {
        int mode;
        How how;
        int result;
    } rows[] = {
        {1, kWmClose, 3}, {5, kWmClose, 3}, {2, kWmClose, 3}, {1, kEscape, 3}, {5, kEscape, 3}, {2, kEscape, 2},
        {4, kEscape, 2},  {6, kEscape, 2},  {1, kEnter, 1},   {2, kEnter, 1},  {8, kEnter, 1},  {8, kWmClose, 3},
    };
    for (const Row& row : rows) {
        CMessageDlg dlg(QStringLiteral("消息"), row.mode);
        QTimer::singleShot(0, [&] {
            if (row.how == kWmClose) {
                dlg.close();  // what a WM_DELETE_WINDOW from the window manager becomes
            } else {
                QKeyEvent press(QEvent::KeyPress, row.how == kEnter ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
                // sendEvent delivers at once and does not take ownership, so the event may live on
                // the stack. It goes to the dialog itself, not to a focused button.
                QCoreApplication::sendEvent(&dlg, &press);
            }
        });
        QTimer::singleShot(3000, &dlg, [&] { dlg.EndDialog(-2); });
        EXPECT_EQ(dlg.DoModal(), row.result) << row.mode << " " << row.how;
    }
}

// Tab reaches both buttons of the box, and Enter presses the one the keys chose
// (mode 1: "取消应用此插件" first, then "删除冲突插件").
TEST(MessageDlgTest, TabReachesTheButtonsAndEnterPressesTheChosenOne) {
    uitest::EnsureUiApp();
    CMessageDlg dlg(QStringLiteral("消息"), 1);
    std::vector<std::string> stops;
    QTimer::singleShot(0, [&] {
        dlg.activateWindow();
        // If the window does not become active, nothing is pressed and the timer below ends the
        // dialog with -2, which fails the result check.
        if (!QTest::qWaitForWindowActive(&dlg)) return;
        for (const soui::SFocusChain::Stop& stop : soui::SFocusChain::Stops(dlg.GetRoot()))
            if (auto* w = dynamic_cast<soui::SWindow*>(stop.target)) stops.push_back(w->GetName());
        // Wherever Qt put the first focus, two Tabs come round to a button chosen by the keys.
        dlg.MoveFocusInChain(true);
        dlg.MoveFocusInChain(true);
        if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
    });
    QTimer::singleShot(3000, &dlg, [&] { dlg.EndDialog(-2); });
    // Enter sent to the dialog itself confirms in mode 1, so the cancel result shows that the
    // focused button took the key.
    EXPECT_EQ(dlg.DoModal(), CMessageDlg::kResultCancel);
    EXPECT_EQ(stops, (std::vector<std::string>{"btn_cancel", "btn_sure"}));
}

TEST(WarningDlgTest, PlacedAtTheCentreOfTheOwnerRectangle) {
    // The owner is given as left, top, right and bottom. The first row works out as (1340 - 400) /
    // 2 = 470 and (826 - 50) / 2 = 388; the second adds the owner's corner of 100, 50. In the
    // last, an owner of 200 by 100 left of and above the origin gives -300 + 75 and -200 + 40.
    struct Row {
        soui::CRect owner;
        int width, height;
        soui::CPoint expected;
    } rows[] = {
        {{0, 0, 1340, 826}, 400, 50, {470, 388}},
        {{100, 50, 1440, 876}, 400, 50, {570, 438}},
        {{0, 0, 99, 99}, 100, 100, {0, 0}},      // -1 / 2 truncates toward zero
        {{-300, -200, -100, -100}, 50, 20, {-225, -160}},
    };
    for (const Row& row : rows) {
        const soui::CPoint at = CKZWarningDlg::PlaceOn(row.owner, row.width, row.height);
        EXPECT_EQ(at.x, row.expected.x);
        EXPECT_EQ(at.y, row.expected.y);
    }
}

TEST(WarningDlgTest, ShowsTheMessageAndClosesItselfAfterEightSeconds) {
    uitest::EnsureUiApp();
    const QString message = QStringLiteral("游戏已经在运行，请关闭游戏重新尝试！");
    CKZWarningDlg toast({0, 0, 1340, 826}, message, 400, 50);
    QRect geometry;
    QString shown;
    // Tied to the toast, so that a timer left over does not fire into a later test.
    QTimer::singleShot(200, &toast, [&] {
        geometry = toast.geometry();
        shown = TextOf(toast, "text_login_tip");
        uitest::SaveShot(&toast, "toast");
    });
    // Later than the upper limit checked below, so it cannot be mistaken for the toast closing
    // itself, which returns 1.
    QTimer::singleShot(16000, &toast, [&] { toast.EndDialog(-2); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(toast.Run(nullptr), 1);
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 7600);  // Qt may fire an 8 s timer up to 5% early
    EXPECT_LT(elapsed, 14000);
    EXPECT_EQ(geometry, QRect(470, 388, 400, 50));
    EXPECT_EQ(shown, message);
}

TEST(WarningDlgTest, OwnedToastStaysATopLevelWindowAtScreenCoordinates) {
    uitest::EnsureUiApp();
    QWidget owner;
    owner.setGeometry(100, 50, 1340, 826);
    owner.show();
    QCoreApplication::processEvents();
    // Read back after showing, since the window system may place the owner elsewhere than asked;
    // the expected position is built on the real one.
    const QRect ownerRect = owner.geometry();
    // Right and bottom are computed because QRect::right() is left + width - 1, one less than the
    // edge this rectangle needs.
    CKZWarningDlg toast({ownerRect.left(), ownerRect.top(), ownerRect.left() + ownerRect.width(),
                         ownerRect.top() + ownerRect.height()},
                        QStringLiteral("提示"), 400, 50);
    QPoint onScreen;
    bool isWindow = false;
    // Ends the toast after 100 ms, so the test does not wait for it to close itself, and takes
    // both readings while it is still open.
    QTimer::singleShot(100, [&] {
        onScreen = toast.mapToGlobal(QPoint(0, 0));
        isWindow = toast.isWindow();
        toast.EndDialog(1);
    });
    EXPECT_EQ(toast.Run(&owner), 1);
    // A widget with a parent is by default a child inside it, placed relative to the parent. The
    // toast has to stay a window of its own for its coordinates to mean the screen.
    EXPECT_TRUE(isWindow);
    EXPECT_EQ(onScreen, QPoint(ownerRect.left() + 470, ownerRect.top() + 388));
}

}  // namespace
