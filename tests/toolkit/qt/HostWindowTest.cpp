/*
 * Drives real host windows and dialogs built from test layouts, along with the resources, named
 * ids, events and fonts they rest on. The fixture creates a recording window, sends it the dialog
 * start message and waits until it is shown. Its cases then feed in mouse and key input and read
 * the result from recorded events, geometry or grabbed pixels. Other cases build their own windows
 * because they need a modal loop, another base class or control over when a window ends. The
 * application object and the notify center are shared between cases, so the event registration and
 * the table of named ids are taken back after use.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <thread>

#include "ToolkitQtEnv.h"
#include "platform/DebugOutput.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/CKzRadioBox.h"
#include "toolkit/qt/FontMap.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SHostDialog.h"
#include "toolkit/qt/SImageButton.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SResProviderQt.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/WinMsg.h"

using namespace soui;

namespace {

// Copies what the checks need out of an event, so that no pointer to the event is kept after its
// handler returns.
struct Seen {
    int id;
    std::string name;
    // Both stay 0 for events that carry no state change.
    uint32_t oldState = 0, newState = 0;
};

// A host window that records the events that reach it.
class TestWnd : public SHostWnd {
public:
    TestWnd() : SHostWnd("LAYOUT:XML_TEST") {}
    // Records each event that reaches the host but reports only commands as handled. An event that
    // a control's own subscriber has handled does not get this far, so it is missing from the
    // list.
    bool _HandleEvent(EventArgs* e) override {
        Seen s{e->GetID(), e->nameFrom};
        // The comma joins both assignments into one statement, so both depend on the cast.
        if (auto* st = dynamic_cast<EventSwndStateChanged*>(e)) s.oldState = st->dwOldState, s.newState = st->dwNewState;
        events.push_back(s);
        return e->GetID() == EVT_CMD;
    }
    // Counts its calls so that a case can check that the dialog start message ran it exactly once.
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
    void OnSize(int type, const QSize&) override { sizes.push_back(type); }
    std::vector<Seen> Commands() const {
        std::vector<Seen> out;
        for (const auto& e : events)
            if (e.id == EVT_CMD) out.push_back(e);
        return out;
    }
    std::vector<Seen> events;
    std::vector<int> sizes;
    int inits = 0;
};

class HostWindowTest : public ::testing::Test {
protected:
    // The start message is sent by hand between Create and the first show. The count of 1 checked
    // later shows that neither Create nor showing the window runs OnInitDialog by itself.
    void SetUp() override {
        kztest::App();
        ASSERT_TRUE(wnd.Create());
        wnd.SendMessage(WM_INITDIALOG);
        ASSERT_TRUE(kztest::ShowAndWait(wnd));
    }
    TestWnd wnd;
};

TEST_F(HostWindowTest, BuildsTheLayoutWithItsSizesAndPositions) {
    EXPECT_EQ(wnd.inits, 1);
    EXPECT_EQ(wnd.size(), QSize(600, 420));
    // Equal limits are how Qt is told that a window has a fixed size.
    EXPECT_EQ(wnd.minimumSize(), wnd.maximumSize()) << "resizable=0 fixes the size";
    EXPECT_EQ(wnd.windowTitle(), QStringLiteral("测试窗口")) << "title from @string/title";
    EXPECT_FALSE(wnd.windowIcon().isNull());
    struct Case {
        const char* name;
        QRect geometryInHost;
    };
    const Case cases[] = {
        {"top", {0, 0, 600, 40}},        {"btn_close", {560, 6, 28, 28}},  {"body", {0, 40, 600, 380}},
        {"btn_ok", {10, 50, 100, 30}},   {"btn_disabled", {120, 50, 100, 30}}, {"r2", {75, 90, 60, 24}},
        {"rows", {280, 160, 310, 150}},  {"kz_face", {540, 320, 40, 40}},
    };
    for (const auto& c : cases) {
        SWindow* w = wnd.FindChildByName(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        // mapTo adds up the offsets of the parents, so the table can use host coordinates for
        // nested controls. btn_ok lies at (10, 10) in body, and body starts at y 40, which gives
        // (10, 50).
        EXPECT_EQ(QRect(w->mapTo(&wnd, QPoint(0, 0)), w->size()), c.geometryInHost) << c.name;
    }
    auto* title = wnd.FindChildByName2<SStatic>("title_text");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetWindowText(), QStringLiteral("标题"));
    EXPECT_EQ(title->GetTextFont().pixelSize(), 14);
}

TEST_F(HostWindowTest, LookupByNameAndClassLogsFailures) {
    // Must exist before the lookups, since it can only hold what is written while it is alive.
    platform::DebugOutputCapture capture;
    EXPECT_NE(wnd.FindChildByName2<SButton>("btn_ok"), nullptr);
    EXPECT_NE(wnd.FindChildByName2<SWindow>("btn_ok"), nullptr) << "every control is a window";
    // The name is found but the class does not match, which counts as a failure and is logged with
    // the same wording as an unknown name. The log names the class by its layout element, such as
    // text or button.
    EXPECT_EQ(wnd.FindChildByName2<SStatic>("btn_ok"), nullptr) << "wrong class";
    EXPECT_EQ(wnd.FindChildByName2<SButton>("no_such_control"), nullptr);
    // The second argument limits the depth: 1 looks only at the root's direct children. Without it
    // the search has no limit, which the log shows as -1.
    EXPECT_EQ(wnd.FindChildByName("btn_ok", 1), nullptr) << "btn_ok is two levels below the root";
    EXPECT_NE(wnd.FindChildByName("btn_ok", 2), nullptr);
    EXPECT_TRUE(capture.Contains(
        "FindChildByName2 Failed, no window of class [text] with name of [btn_ok] was found within [-1] levels"));
    EXPECT_TRUE(capture.Contains(
        "FindChildByName2 Failed, no window of class [button] with name of [no_such_control] was found within [-1] levels"));
}

TEST_F(HostWindowTest, ClicksFireCommandsThatReachTheHostByName) {
    kztest::ClickControl(wnd.FindChildByName("btn_ok"));
    kztest::ClickControl(wnd.FindChildByName("btn_close"));
    kztest::ClickControl(wnd.FindChildByName("btn_disabled"));
    auto cmds = wnd.Commands();
    // Three clicks give two commands, because the disabled button swallows its own.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].name, "btn_ok");
    EXPECT_EQ(cmds[1].name, "btn_close");

    // A press that leaves the control before the release is no click.
    SWindow* ok = wnd.FindChildByName("btn_ok");
    QTest::mousePress(ok, Qt::LeftButton, {}, QPoint(5, 5));
    // The button is 100 wide, so x 300 is well outside it when the mouse button goes up.
    QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(300, 5));
    EXPECT_EQ(wnd.Commands().size(), 2u);

    // An own subscriber that handles the click keeps it from the host.
    int own = 0;
    // Returning true marks the event as handled and stops its way up to the host. The host's count
    // therefore stays at 2 while own goes to 1.
    ok->subscribeEvent(EVT_CMD, Subscriber([&](EventArgs*) { return ++own, true; }, "own"));
    kztest::ClickControl(ok);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(wnd.Commands().size(), 2u);
}

TEST_F(HostWindowTest, VisibilityEnableAndAttributesChangeAtRunTime) {
    SWindow* hidden = wnd.FindChildByName("hidden_text");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsVisible());
    hidden->SetVisible(true);
    // With true the question includes the parents; with false it is only about the control's own
    // flag. That is why hiding body changes one answer and not the other.
    EXPECT_TRUE(hidden->IsVisible(true));
    wnd.FindChildByName("body")->SetVisible(false);
    EXPECT_TRUE(hidden->IsVisible(false));
    EXPECT_FALSE(hidden->IsVisible(true)) << "a hidden parent hides it";
    wnd.FindChildByName("body")->SetVisible(true);

    SWindow* ok = wnd.FindChildByName("btn_ok");
    // The new position takes effect at once. body is 600 x 380, so "|-50" is 50 left of its
    // centre, 300 - 50 = 250, and "-40" is 40 up from its bottom, 380 - 40 = 340. The "@" values
    // are width and height.
    ok->SetAttribute("pos", "|-50,-40,@100,@30");
    EXPECT_EQ(ok->geometry(), QRect(250, 340, 100, 30));

    wnd.GetRoot()->EnableWindow(false);
    kztest::ClickControl(ok);
    EXPECT_TRUE(wnd.Commands().empty()) << "a disabled root lets nothing be clicked";
    // The button's own flag was not touched; with true the disabled root counts as well.
    EXPECT_TRUE(ok->IsDisabled(true));
    wnd.GetRoot()->EnableWindow(true);
    kztest::ClickControl(ok);
    // Only the click made after enabling the root is counted.
    EXPECT_EQ(wnd.Commands().size(), 1u);
}

TEST_F(HostWindowTest, RadiosFormAGroupAndReportStateWords) {
    auto* r1 = wnd.FindChildByName2<CKzRadioBox>("r1");
    auto* r2 = wnd.FindChildByName2<CKzRadioBox>("r2");
    auto* r3 = wnd.FindChildByName2<SRadioBox>("r3");
    ASSERT_TRUE(r1 && r2 && r3);
    EXPECT_TRUE(r1->IsChecked());
    // Drops what was recorded while the window was built and shown, so the loop below sees just
    // this click.
    wnd.events.clear();
    kztest::ClickControl(r2);
    EXPECT_FALSE(r1->IsChecked());
    EXPECT_TRUE(r2->IsChecked());
    // The user's click: hover and press in the old word, the check bit turns on.
    bool sawUserCheck = false;
    for (const auto& e : wnd.events)
        if (e.id == EVT_STATECHANGED && e.name == "r2" && (e.newState & WndState_Check) && !(e.oldState & WndState_Check)) {
            // The check bit turns on while the press is still part of the state word, so the old
            // word holds hover and press together. Code that compares whole words must expect
            // these extra bits.
            EXPECT_EQ(e.oldState & (WndState_Hover | WndState_PushDown), uint32_t(WndState_Hover | WndState_PushDown));
            sawUserCheck = true;
        }
    // The expectations in the loop run only for a matching event. Without this flag a click that
    // sent none would pass.
    EXPECT_TRUE(sawUserCheck);
    // A programmatic check of a radio the mouse is not over starts from 0.
    wnd.events.clear();
    // r3 is an SRadioBox and r2 a CKzRadioBox, yet checking one clears the other, so the group
    // does not depend on the exact class.
    r3->SetCheck(true);
    EXPECT_FALSE(r2->IsChecked());
    ASSERT_FALSE(wnd.events.empty());
    bool sawProgrammatic = false;
    for (const auto& e : wnd.events)
        if (e.name == "r3") {
            EXPECT_EQ(e.oldState, 0u);
            EXPECT_EQ(e.newState, uint32_t(WndState_Check));
            sawProgrammatic = true;
        }
    EXPECT_TRUE(sawProgrammatic);
    EXPECT_EQ(r2->GetTextOffset(), 10);
    EXPECT_EQ(r2->GetWindowText(), QStringLiteral("2"));
}

TEST_F(HostWindowTest, EditWrapsARealLineEdit) {
    auto* edit = wnd.FindChildByName2<SEdit>("edit_search");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetCueText(), QStringLiteral("请输入关键词"));
    EXPECT_EQ(edit->GetLineEdit()->geometry().left(), 20) << "inset 20 on the left";
    int changes = 0;
    // The notification comes once per changed character here, so three keys count three changes.
    edit->subscribeEvent(EVT_RE_NOTIFY, Subscriber([&](EventArgs*) { return ++changes, true; }, "count"));
    wnd.activateWindow();
    edit->SetFocus();
    // Keys go straight to the inner line edit and the text is read through the wrapper; the
    // SetWindowText call below checks the other direction.
    QTest::keyClicks(edit->GetLineEdit(), "abc");
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("abc"));
    EXPECT_EQ(changes, 3);
    edit->SetWindowText(QStringLiteral("补丁"));
    EXPECT_EQ(edit->GetLineEdit()->text(), QStringLiteral("补丁"));
}

// Values outside 0 to 100 are moved to the nearer end instead of being refused: 150 becomes 100
// and -3 becomes 0.
TEST_F(HostWindowTest, ProgressKeepsItsRange) {
    auto* prog = wnd.FindChildByName2<SProgress>("prog");
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(prog->GetValue(), 47);
    prog->SetValue(150);
    EXPECT_EQ(prog->GetValue(), 100);
    prog->SetValue(-3);
    EXPECT_EQ(prog->GetValue(), 0);
}

TEST_F(HostWindowTest, SkinStatesFollowTheMouse) {
    SWindow* close = wnd.FindChildByName("btn_close");
    // Paints the button anew at each call, so the pixel reflects the state of that moment. (14,
    // 14) is the middle of the 28 x 28 button.
    auto pixel = [&] { return close->grab().toImage().pixelColor(14, 14); };
    EXPECT_EQ(pixel(), QColor(255, 0, 0)) << "normal: frame 0";
    QTest::mouseMove(close, QPoint(14, 14));
    EXPECT_EQ(pixel(), QColor(0, 255, 0)) << "hover: frame 1";
    QTest::mousePress(close, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(pixel(), QColor(0, 0, 255)) << "pushed: frame 2";
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(14, 14));
    // The press is released first, but the mouse has not left the button. Frame 3 must therefore
    // win over hover.
    close->EnableWindow(false);
    EXPECT_EQ(pixel(), QColor(128, 128, 128)) << "disabled: frame 3";
}

TEST_F(HostWindowTest, DraggingTheCaptionMovesTheWindow) {
    SWindow* top = wnd.FindChildByName("top");
    QPoint start = wnd.pos();
    QPoint local(200, 20);
    QMouseEvent press(QEvent::MouseButtonPress, local, top->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &press);
    QPoint to = local + QPoint(30, 15);
    // A move has no button of its own, so the held left button appears only in the set of pressed
    // buttons. The global position is 30 right and 15 down from the press, and the window must
    // shift by that much.
    QMouseEvent move(QEvent::MouseMove, to, top->mapToGlobal(local) + QPoint(30, 15), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, top->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top, &release);
    EXPECT_EQ(wnd.pos(), start + QPoint(30, 15));
}

// The window manager's move (startSystemMove) takes the pointer until the
// button goes up, so the caption never sees that release: each drag must
// still start a move of its own. Where the move is refused the window follows
// the mouse itself, and the release ends that.
class MovedByWindowManager : public TestWnd {
public:
    bool accept = true;
    int systemMoves = 0;

protected:
    // Takes the place of the real request, so nothing is asked of the desktop and both answers can
    // be tried anywhere.
    bool StartSystemMove() override {
        ++systemMoves;
        return accept;
    }
};

TEST(CaptionDrag, EveryDragStartsAMoveWhetherOrNotItsReleaseArrives) {
    kztest::App();
    struct Row {
        bool accepted;
        bool releaseArrives;
    };
    const Row rows[] = {{true, false}, {true, true}, {false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.accepted ? "accepted" : "refused") + (row.releaseArrives ? ", released" : ""));
        MovedByWindowManager wnd;
        wnd.accept = row.accepted;
        ASSERT_TRUE(wnd.Create());
        ASSERT_TRUE(kztest::ShowAndWait(wnd));
        SWindow* top = wnd.FindChildByName("top");
        ASSERT_TRUE(top);
        const QPoint start = wnd.pos();
        // Three drags in a row, because a drag whose release was lost could leave state behind
        // that shows only at the next press.
        for (int drag = 1; drag <= 3; ++drag) {
            const QPoint local(200, 20), to(230, 35);
            QMouseEvent press(QEvent::MouseButtonPress, local, top->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(top, &press);
            QMouseEvent move(QEvent::MouseMove, to, top->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(top, &move);
            // Exactly one request per drag: a repeated request or a skipped one would break the
            // match with the drag number.
            EXPECT_EQ(wnd.systemMoves, drag) << "drag " << drag << " asked the window manager";
            // The window moves itself only when the request was refused. Doing so after an
            // accepted one would set two movers on the same window.
            EXPECT_EQ(wnd.IsSelfMoving(), !row.accepted);
            if (row.releaseArrives) {
                QMouseEvent release(QEvent::MouseButtonRelease, to, top->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QApplication::sendEvent(top, &release);
                EXPECT_FALSE(wnd.IsSelfMoving());
            }
            // The mouse moves on with no button: nothing is left of the drag.
            QMouseEvent hover(QEvent::MouseMove, local, top->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
            // For an accepted drag without a release, this move with no button held is the first
            // sign that the drag is over.
            QApplication::sendEvent(top, &hover);
            EXPECT_FALSE(wnd.IsSelfMoving());
        }
        // Only the refused moves moved the window by itself.
        if (row.accepted) EXPECT_EQ(wnd.pos(), start);
        else EXPECT_NE(wnd.pos(), start);
    }
}

TEST_F(HostWindowTest, SystemCommandsAndCloseGoThroughTheWindow) {
    bool destroyed = false;
    wnd.SetOnDestroyed([&] { destroyed = true; });
    // SendMessage returns after the message has been handled, so the state can be checked on the
    // next line.
    wnd.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(wnd.isMinimized());
    wnd.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(wnd.isMinimized());
    wnd.close();  // a close request is WM_CLOSE; the default OnClose destroys
    EXPECT_TRUE(destroyed);
    // Only the window is gone. The C++ object belongs to the fixture and can still be asked.
    EXPECT_FALSE(wnd.IsWindow());
    EXPECT_FALSE(wnd.isVisible());
}

// A dialog that ends itself from a timer, or through its buttons.
class TimedDialog : public SHostDialog {
public:
    TimedDialog() : SHostDialog("LAYOUT:XML_DLG_TEST") {}
    bool OnInitDialog() override {
        // Started only on request, so the same class also serves the runs that end through a
        // button or a close.
        if (useTimer) SetTimer(10001, 100);
        return true;
    }
    void OnTimer(int id) override {
        // The number given to EndDialog becomes the result of DoModal.
        if (id == 10001) EndDialog(7);
    }
    bool _HandleEvent(EventArgs* e) override {
        if (e->GetID() == EVT_CMD && e->nameFrom == "btn_other") {
            EndDialog(3);
            return true;
        }
        // Events not taken here must go on to the base class, which ends the dialog for btn_sure
        // with 1.
        return SHostDialog::_HandleEvent(e);
    }
    bool useTimer = false;
};

TEST(HostDialog, ModalRunsEndByTimerAndByButtons) {
    kztest::App();
    {
        TimedDialog dlg;
        // Set before DoModal, because OnInitDialog reads it as the run starts.
        dlg.useTimer = true;
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(dlg.DoModal(), 7);
        // The timer is set to 100 ms; the limit of 90 leaves room for one that fires slightly
        // early.
        EXPECT_GE(t.elapsed(), 90);
    }
    struct Case {
        const char* button;
        int expected;
    };
    for (Case c : {Case{"btn_sure", 1}, Case{"btn_other", 3}}) {
        TimedDialog dlg;
        // DoModal does not return until the dialog ends, so the click is queued first and runs
        // inside its loop. It waits for the window to be exposed, since a click needs a control on
        // screen.
        QTimer::singleShot(50, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            kztest::ClickControl(dlg.FindChildByName(c.button));
        });
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.button;
    }
    {
        TimedDialog dlg;
        QTimer::singleShot(50, [&] { dlg.close(); });
        // A close from outside counts as cancelling.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    SHostDialog missing("LAYOUT:XML_NOT_THERE");
    // A layout that cannot be found gives -1 instead of starting a loop that nothing could end.
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST(HostDialog, AnOwnedWindowOutlivesItsOwner) {
    kztest::App();
    auto owner = std::make_unique<TestWnd>();
    ASSERT_TRUE(owner->Create());
    ASSERT_TRUE(kztest::ShowAndWait(*owner));
    TimedDialog dlg;
    ASSERT_TRUE(dlg.Create(owner.get()));
    // Qt deletes a parent's children along with it, and dlg lives on the stack. It must therefore
    // be cut loose from the owner before the owner goes, or it would be destroyed twice.
    owner.reset();  // the dialog belongs to this scope, not to its owner
    EXPECT_TRUE(dlg.IsWindow());
    EXPECT_NE(dlg.FindChildByName("btn_sure"), nullptr);
}

TEST(HostDialog, MultiLineTextUsesTheLineGap) {
    kztest::App();
    TimedDialog dlg;
    ASSERT_TRUE(dlg.Create());
    auto* text = dlg.FindChildByName2<SStatic>("text_warning");
    ASSERT_NE(text, nullptr);
    int oneLine = text->GetDesiredSize(260).height();
    text->SetWindowText(QStringLiteral("一\n二\n三"));
    int threeLines = text->GetDesiredSize(260).height();
    EXPECT_EQ(threeLines, 3 * oneLine + 2 * 2);
}

class EventTest : public TplEventArgs<EventTest> {
public:
    // The number under which the center knows this event; addEvent and removeEvent have to agree
    // on it.
    static constexpr int EventID = 10000002;
    static constexpr const char* EventName = "kz_downloadsuccess";
    using TplEventArgs::TplEventArgs;
    int nId = 0;
};

TEST(NotifyCenterOnQt, EventsFromAWorkerArriveOnTheUiThread) {
    kztest::App();
    SNotifyCenter& center = SNotifyCenter::getSingleton();
    // The event is made known to the center before anything is fired, and removed again at the
    // end.
    center.addEvent<EventTest>();
    std::vector<int> ids;
    bool onUiThread = true;
    Subscriber map([&](EventArgs* e) {
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        // The cast is unchecked and relies on EventTest being the only kind that reaches this
        // subscriber during the test.
        ids.push_back(static_cast<EventTest*>(e)->nId);
        return true;
    }, "test-map");
    center.RegisterEventMap(map);
    std::thread worker([&] {
        for (int i = 1; i <= 50; ++i) {
            auto* e = new EventTest(nullptr);
            e->nId = i;
            center.FireEventAsync(e);
            // Gives up the worker's own reference. The event is read only later on the UI thread,
            // so the queue has to hold a reference until then.
            e->Release();
        }
    });
    // After the join all 50 events have been fired, but this thread has not run its loop yet, so
    // the list must still be empty.
    worker.join();
    EXPECT_TRUE(ids.empty()) << "delivery waits for the message loop";
    QTRY_COMPARE(ids.size(), size_t(50));
    EXPECT_TRUE(onUiThread);
    // Delivery keeps the order of firing, so position i holds the number i + 1.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ids[i], i + 1);
    // The subscriber refers to ids and onUiThread, which end with this function, so it must be
    // unregistered first.
    center.UnregisterEventMap(map);
    center.removeEvent(EventTest::EventID);
}

TEST(Resources, ProvidersFindResourcesWithoutCaseAndLateRoots) {
    kztest::App();
    SResProviderQt compiled;
    EXPECT_TRUE(compiled.HasResource("layout", "xml_test"));
    EXPECT_TRUE(compiled.HasResource("LAYOUT", "XML_TEST"));
    EXPECT_FALSE(compiled.HasResource("LAYOUT", "XML_NONE"));

    QTemporaryDir dir;
    // On disk a resource type is a folder under the root and the resource name is the file's base
    // name.
    ASSERT_TRUE(QDir(dir.path()).mkpath("LAYOUT"));
    QFile file(dir.path() + "/LAYOUT/XML_DISK.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<SOUI width="120" height="60"><root><text name="t">disk</text></root></SOUI>)");
    // Closing writes out buffered data, so the provider finds the complete layout.
    file.close();
    // Starts with no roots and gets one afterwards, which shows that a root added late is searched
    // too.
    auto provider = std::make_shared<SResProviderQt>(QStringList{});
    provider->AddRoot(dir.path());
    kztest::App().AddResProvider(provider);
    // The lower case name has to find XML_DISK.xml even where the file system tells cases apart.
    SHostWnd wnd("LAYOUT:xml_disk");
    ASSERT_TRUE(wnd.Create());
    EXPECT_EQ(wnd.size(), QSize(120, 60));
    auto* t = wnd.FindChildByName2<SStatic>("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWindowText(), QStringLiteral("disk"));
    EXPECT_FALSE(kztest::App().LoadImage("PNG:IDB_BTN4").isNull());
    EXPECT_FALSE(kztest::App().LoadImage("IDB_BTN4").isNull()) << "images without a type";
    EXPECT_TRUE(kztest::App().LoadImage("PNG:IDB_NONE").isNull());
}

TEST(NamedIds, WindowsWithoutAnIdTakeTheTablesIdOfTheirName) {
    const NamedIdEntry table[] = {{"_name_start", 65535}, {"r1", 65548}, {"r2", 65549}, {"btn_sure", 70000}};
    // The table has to be in place before Create, since windows take their ids while the layout is
    // built. The 4 is its number of rows.
    kztest::App().InitXmlNamedID(table, 4);
    TestWnd wnd;
    ASSERT_TRUE(wnd.Create());
    EXPECT_EQ(wnd.FindChildByName("r1")->GetID(), 65548);
    EXPECT_EQ(wnd.FindChildByName("r2")->GetID(), 65549);
    EXPECT_EQ(wnd.FindChildByID(65549), wnd.FindChildByName("r2"));
    // The name is in neither the table nor given an id by the layout, so the id stays 0.
    EXPECT_EQ(wnd.FindChildByName("btn_ok")->GetID(), 0);
    SHostDialog dlg("LAYOUT:XML_DLG_TEST");
    ASSERT_TRUE(dlg.Create());
    // The table offers 70000 for this name, but the layout's own id is kept.
    EXPECT_EQ(dlg.FindChildByName("btn_sure")->GetID(), 1) << "an id in the layout wins";
    // Empties the table again, because the application object is shared with other cases.
    kztest::App().InitXmlNamedID(nullptr, 0);
}

TEST(MessageLoop, RunEndsWhenTheMainWindowIsDestroyed) {
    kztest::App();
    TestWnd wnd;
    ASSERT_TRUE(wnd.Create());
    wnd.ShowWindow(SW_SHOWNORMAL);
    // Run blocks until the main window is gone, so the close is queued beforehand and posted from
    // inside the loop.
    QTimer::singleShot(50, [&] { wnd.PostMessage(WM_CLOSE); });
    EXPECT_EQ(kztest::App().Run(&wnd), 0);
    EXPECT_FALSE(wnd.IsWindow());
}

TEST(Fonts, WindowsFacesMapToTheInstalledCjkFace) {
    kztest::App();
    EXPECT_EQ(MapFontFace(QStringLiteral("微软雅黑")), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(MapFontFace(QStringLiteral("宋体")), QStringLiteral("WenQuanYi Micro Hei"));
    // A face without a mapping passes through unchanged.
    EXPECT_EQ(MapFontFace(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
    QFont f = MakeFont(FontDesc{"微软雅黑", 12, true});
    EXPECT_EQ(f.pixelSize(), 12);
    EXPECT_TRUE(f.bold());
    // QFontInfo reports the font that was really matched, not the one asked for, so this check
    // needs the face to be installed on the machine.
    EXPECT_TRUE(QFontInfo(f).family().contains(QStringLiteral("WenQuanYi")));
}

}  // namespace
