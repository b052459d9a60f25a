// The tray icon and its menu, and the close flow (with the rating question on
// internet-cafe machines).
#include <pugixml.hpp>

#include "MainWndFixture.h"
#include "ModalAnswerer.h"
#include "ui/CTrayIcon.h"
#include "toolkit/qt/SMenuEx.h"
#include "toolkit/qt/SShellNotifyIcon.h"

namespace mainwndtest {
namespace {

// Replaces the two outside parts of the tray, the desktop's host and the menu on screen, with
// static hooks, and sends the icon's callback message straight to the main window.
class MainWndTrayTest : public MainWndTest {
protected:
    // The hook is in place before the base fixture starts, so an icon added later finds a host at
    // its first check.
    void SetUp() override {
        // A tray host runs on the desktop these tests play.
        soui::SShellNotifyIcon::SetHostCheck([] { return true; });
        MainWndTest::SetUp();
    }
    // The menu runner captures this fixture, so it must be gone before the fixture is.
    void TearDown() override {
        CTrayIcon::SetMenuRunner({});
        soui::SShellNotifyIcon::SetHostCheck({});
        MainWndTest::TearDown();
    }
    // The menu answers with `command`; records what it was shown.
    void MenuAnswers(int command) {
        // The list is cleared on each call and so describes the last menu shown. An entry reads as
        // its id, a space and its text, such as "102 退出".
        CTrayIcon::SetMenuRunner([this, command](const pugi::xml_node& root, const QPoint&) {
            m_menuTexts.clear();
            for (pugi::xml_node item : root.children("menuItem"))
                m_menuTexts.push_back(std::to_string(item.attribute("id").as_int()) + " " + item.text().get());
            return command;
        });
    }
    // The message carries the icon's id and then the mouse event, the form in which the icon
    // reports a click.
    void RightClickTray() { m_dlg->SendMessage(CTrayIcon::kCallbackMsg, CTrayIcon::kIconId, soui::WM_RBUTTONDOWN); }

    std::vector<std::string> m_menuTexts;
};

TEST_F(MainWndTrayTest, TheIconIsAddedWithItsTipAndTheMenuHasItsEntries) {
    OpenMainWindow();
    ASSERT_NE(m_dlg->TrayIcon(), nullptr);
    EXPECT_TRUE(m_dlg->TrayIcon()->IsAdded());
    EXPECT_EQ(m_dlg->TrayIcon()->Tip(), "RURazev");

    // The nodes are only handles into this document, so it has to outlive root and the loading of
    // the menu below.
    pugi::xml_document doc;
    ASSERT_TRUE(CTrayIcon::BuildMenu(doc));
    pugi::xml_node root = doc.child("menuRoot");
    EXPECT_STREQ(root.attribute("frameSkin").value(), "skin_menu_bkg");
    std::vector<std::string> items;
    for (pugi::xml_node item : root.children("menuItem")) {
        EXPECT_STREQ(item.attribute("colorTextDisable").value(), "#c0c0c0");
        EXPECT_EQ(item.attribute("enable").as_int(), 1);
        EXPECT_EQ(item.attribute("check").as_int(), 0);
        EXPECT_STREQ(item.attribute("font").value(), "size:12");
        items.push_back(std::to_string(item.attribute("id").as_int()) + " " + item.text().get());
    }
    // The order is that of display and not of the ids: 102, the exit, comes last.
    EXPECT_EQ(items, (std::vector<std::string>{"101 打开ZARez", "103 设置", "104 我的补丁", "102 退出"}));

    // The skinned menu takes them as they are.
    soui::SMenuEx menu;
    ASSERT_TRUE(menu.LoadMenu(root));
    ASSERT_EQ(menu.Items().size(), 4u);
    EXPECT_EQ(menu.Items()[0].text, QStringLiteral("打开ZARez"));
    EXPECT_EQ(menu.Items()[3].id, 102);
}

// On a desktop without a tray host (a bare Wayland compositor) the window
// opens without an icon; the icon comes once a host appears.
TEST_F(MainWndTrayTest, WithoutATrayHostTheIconWaitsForOne) {
    // The hook reads this local by reference, so changing it later plays a host that starts while
    // the window is open.
    bool host = false;
    soui::SShellNotifyIcon::SetHostCheck([&host] { return host; });
    OpenMainWindow();
    ASSERT_NE(m_dlg->TrayIcon(), nullptr);
    EXPECT_FALSE(m_dlg->TrayIcon()->IsAdded());
    // The wish for an icon is remembered although none could be added; the polling later acts on
    // it.
    EXPECT_TRUE(m_dlg->TrayIcon()->IsWanted());
    EXPECT_TRUE(m_dlg->isVisible());
    host = true;
    // Three polling periods leave room for a slow machine, where one would be only just enough.
    EXPECT_TRUE(WaitFor([&] { return m_dlg->TrayIcon()->IsAdded(); }, soui::SShellNotifyIcon::kHostPollMs * 3));
    // The fixture's hook returns before host goes out of scope, since a later check would
    // otherwise read a dead variable.
    soui::SShellNotifyIcon::SetHostCheck([] { return true; });
}

TEST_F(MainWndTrayTest, OpenShowsTheWindowAndADismissedMenuChangesNothing) {
    OpenMainWindow();
    m_dlg->ShowWindow(soui::SW_HIDE);
    // Command 0 is what a menu closed without a choice returns.
    MenuAnswers(0);
    RightClickTray();
    EXPECT_EQ(m_menuTexts, (std::vector<std::string>{"101 打开ZARez", "103 设置", "104 我的补丁", "102 退出"}));
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_TRUE(m_dlg->IsWindow());

    MenuAnswers(CTrayIcon::kCmdShow);
    RightClickTray();
    EXPECT_TRUE(m_dlg->isVisible());

    m_dlg->ShowWindow(soui::SW_HIDE);
    m_dlg->SendMessage(CTrayIcon::kCallbackMsg, CTrayIcon::kIconId, soui::WM_LBUTTONDOWN);
    EXPECT_TRUE(m_dlg->isVisible());

    // In its normal size: a maximised window is restored.
    m_dlg->ShowWindow(soui::SW_MAXIMIZE);
    // The window system applies the state in its own time, so the click waits until the window
    // really is maximised.
    ASSERT_TRUE(WaitFor([&] { return m_dlg->isMaximized(); }, 5000));
    m_dlg->SendMessage(CTrayIcon::kCallbackMsg, CTrayIcon::kIconId, soui::WM_LBUTTONDOWN);
    // State and size may change at different moments, so both are awaited together.
    EXPECT_TRUE(WaitFor([&] { return !m_dlg->isMaximized() && m_dlg->size() == QSize(1340, 826); }, 5000));
    EXPECT_FALSE(m_dlg->IsZoomed());
}

TEST_F(MainWndTrayTest, ExitRunsTheCloseFlow) {
    OpenMainWindow();
    // Opening the window may already have sent reports; counting from here leaves only those of
    // the exit.
    size_t before = ReportCount();
    MenuAnswers(CTrayIcon::kCmdExit);
    RightClickTray();
    ASSERT_TRUE(WaitFor([&] { return !m_dlg->IsWindow(); }, 5000));
    // Only the window has ended. The dialog object is still there and can be asked about its
    // state.
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_FALSE(m_dlg->TrayIcon()->IsAdded());
    auto rows = ReportsSince(before);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].action, 7);
}

TEST_F(MainWndTrayTest, OnACafeMachineTheRatingQuestionComesFirst) {
    // The machine is set up before the window opens, so the window starts out on a cafe machine.
    MakeCafeMachine();
    OpenMainWindow();
    struct Row {
        int answer;
        bool closes;
        std::vector<int> codes;  // report codes after the question (action 1), then the exit (action 7)
        size_t opened;
    };
    // Closing the question keeps the window open and reports nothing. Cancel exits with code 1003;
    // Sure exits with 1002 and also opens the product page.
    for (const Row& row : {Row{CMessageDlg::kResultClose, false, {}, 0}, Row{CMessageDlg::kResultCancel, true, {1003}, 0},
                           Row{CMessageDlg::kResultSure, true, {1002}, 1}}) {
        SCOPED_TRACE(row.answer);
        // The first row leaves its window open for the second to use. The second closes it, so the
        // third needs a new one.
        if (!m_dlg || !m_dlg->IsWindow()) OpenMainWindow();
        m_opened.clear();
        size_t before = ReportCount();
        ModalAnswerer answerer({row.answer});
        Click("btn_close");
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, QStringLiteral("亲爱的用户，您对TamselZEDorez的评分如何"));
        EXPECT_EQ(m_dlg->IsWindow(), !row.closes);
        EXPECT_EQ(m_dlg->TrayIcon()->IsAdded(), !row.closes);
        std::vector<int> codes;
        // The exit is written as -7 to tell it from the answer codes in one ordered list: Sure
        // must give 1002, then -7.
        for (const ReportRow& r : ReportsSince(before)) codes.push_back(r.action == 7 ? -7 : r.code);
        std::vector<int> expected = row.codes;
        if (row.closes) expected.push_back(-7);
        EXPECT_EQ(codes, expected);
        ASSERT_EQ(m_opened.size(), row.opened);
        if (row.opened) {
            EXPECT_EQ(m_opened[0].second.toStdString(), platform::Settings::Get().product_url);
        }
    }
}

}  // namespace
}  // namespace mainwndtest
