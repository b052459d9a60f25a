// What the accessibility bus is told about the toolkit's controls (roles,
// names, states, actions, events) and how the keyboard goes through a window
// (the focus chain, arrows in radio groups and views, Space on an item's switch).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTimer>
#include <pugixml.hpp>
#include <map>
#include <set>
#include <vector>

#include "ToolkitQtEnv.h"
#include "platform/DebugOutput.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SFocusChain.h"
#include "toolkit/qt/SHostDialog.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/SMenuEx.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SStatic.h"

using namespace soui;

namespace {

constexpr const char* kLayout =
    "<SOUI width=\"600\" height=\"400\" accRole=\"dialog\" title=\"窗口\"><root>"
    "<imgbtn name=\"btn_close\" accName=\"关闭\" pos=\"560,0,@30,@30\"/>"
    "<window name=\"tabs\" accRole=\"pagetablist\" accName=\"分类\" pos=\"0,40,@300,@30\">"
    "  <radio name=\"tab_a\" accRole=\"pagetab\" pos=\"0,0,@80,@30\" checked=\"1\">全部</radio>"
    "  <radio name=\"tab_b\" accRole=\"pagetab\" pos=\"90,0,@80,@30\">鬼剑士</radio>"
    "  <radio name=\"tab_c\" accRole=\"pagetab\" pos=\"180,0,@80,@30\">神枪手</radio>"
    "</window>"
    "<edit name=\"search\" accName=\"搜索补丁\" cueText=\"请输入关键词\" pos=\"320,40,@180,@28\"/>"
    "<tileview name=\"tiles\" accName=\"补丁库\" pos=\"0,80,@260,@130\" itemWidth=\"120\" itemHeight=\"60\" sbWidth=\"0\">"
    "  <template><text name=\"text_modname\" pos=\"0,0,@80,@20\">x</text>"
    "    <imgbtn name=\"btn_off\" accName=\"启用\" accRole=\"checkbox\" accChecked=\"1\" pos=\"80,0,@30,@20\" visible=\"0\"/>"
    "    <imgbtn name=\"btn_on\" accName=\"启用\" accRole=\"checkbox\" pos=\"80,0,@30,@20\"/></template>"
    "</tileview>"
    "<window name=\"pages\" pos=\"0,220,@200,@30\">"
    "  <radio name=\"page1\" accName=\"第 {text} 页\" pos=\"0,0,@30,@30\" checked=\"1\">1</radio>"
    "  <radio name=\"page2\" accName=\"第 {text} 页\" pos=\"40,0,@30,@30\">2</radio>"
    "</window>"
    "<button name=\"apply\" focusable=\"1\" pos=\"0,300,@120,@30\">下载NPK文件</button>"
    "<text name=\"label\" pos=\"200,300,@100,@30\">已选择</text>"
    "<progress name=\"bar\" accName=\"下载进度\" pos=\"320,300,@200,@10\" min=\"0\" max=\"200\" value=\"50\"/>"
    "</root></SOUI>";

// Five tiles whose switches (two buttons, one shown) turn with a click.
class SwitchAdapter : public SAdapterBase {
public:
    int getCount() override { return 5; }
    void getView(int position, SWindow* item, const pugi::xml_node& tpl) override {
        if (item->GetChildWindows().empty()) item->InitFromXml(tpl);
        item->SetAccessibleTexts(QStringLiteral("补丁%1").arg(position), QStringLiteral("9.9分"));
        auto* on = item->FindChildByName("btn_on");
        auto* off = item->FindChildByName("btn_off");
        on->SetUserData(uintptr_t(position));
        on->subscribeEvent(EVT_CMD, Subscriber([this](EventArgs* e) {
            turnedOn.insert(int(static_cast<SWindow*>(e->sender)->GetUserData()));
            notifyDataSetChanged();
            return true;
        }, "on"));
        on->SetVisible(!turnedOn.count(position));
        off->SetVisible(turnedOn.count(position) > 0);
    }
    std::set<int> turnedOn;
};

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        kztest::App();
        pugi::xml_document doc;
        doc.load_string(kLayout);
        ASSERT_TRUE(wnd.CreateFromXml(doc.document_element()));
        tiles = wnd.FindChildByName2<STileView>("tiles");
        ASSERT_TRUE(tiles);
        adapter = new SwitchAdapter;
        tiles->SetAdapter(adapter);
        adapter->Release();
        ASSERT_TRUE(kztest::ShowAndWait(wnd));
        wnd.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd));
    }

    static QAccessibleInterface* Of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
    SWindow* Named(const char* name) { return wnd.FindChildByName(name); }
    QWidget* Focus() const { return QApplication::focusWidget(); }

    SHostWnd wnd;
    STileView* tiles = nullptr;
    SwitchAdapter* adapter = nullptr;
};

TEST_F(AccessibilityTest, ControlsHaveRolesNamesAndStates) {
    struct Row {
        const char* control;
        QAccessible::Role role;
        QString name;
    };
    const Row rows[] = {
        {"btn_close", QAccessible::PushButton, "关闭"},
        {"tabs", QAccessible::PageTabList, "分类"},
        {"tab_b", QAccessible::PageTab, "鬼剑士"},
        {"tiles", QAccessible::List, "补丁库"},
        {"page2", QAccessible::RadioButton, "第 2 页"},
        {"apply", QAccessible::PushButton, "下载NPK文件"},
        {"label", QAccessible::StaticText, "已选择"},
        {"bar", QAccessible::ProgressBar, "下载进度"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        QAccessibleInterface* a = Of(Named(row.control));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), row.role);
        EXPECT_EQ(a->text(QAccessible::Name), row.name);
    }
    // The checked tab is selected, the others are not; a tab can be toggled.
    EXPECT_TRUE(Of(Named("tab_a"))->state().selected);
    EXPECT_TRUE(Of(Named("tab_a"))->state().checked);
    EXPECT_FALSE(Of(Named("tab_b"))->state().selected);
    EXPECT_TRUE(Of(Named("tab_b"))->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The edit box's line edit carries the name and the cue text.
    QAccessibleInterface* edit = Of(wnd.FindChildByName2<SEdit>("search")->GetLineEdit());
    EXPECT_EQ(edit->role(), QAccessible::EditableText);
    EXPECT_EQ(edit->text(QAccessible::Name), QStringLiteral("搜索补丁"));
    EXPECT_EQ(edit->text(QAccessible::Description), QStringLiteral("请输入关键词"));
    // The progress bar's value and range.
    QAccessibleValueInterface* value = Of(Named("bar"))->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toInt(), 50);
    EXPECT_EQ(value->maximumValue().toInt(), 200);
    // Tiles are list items named by the adapter, with their switch a check box.
    SItemPanel* first = tiles->GetItemPanel(0);
    ASSERT_TRUE(first);
    QAccessibleInterface* tile = Of(first);
    EXPECT_EQ(tile->role(), QAccessible::ListItem);
    EXPECT_EQ(tile->text(QAccessible::Name), QStringLiteral("补丁0"));
    EXPECT_EQ(tile->text(QAccessible::Description), QStringLiteral("9.9分"));
    QAccessibleInterface* toggle = Of(first->FindSwitch());
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("启用"));
    EXPECT_FALSE(toggle->state().checked);
    // The host: a dialog named by its title.
    EXPECT_EQ(Of(&wnd)->role(), QAccessible::Dialog);
    EXPECT_EQ(Of(&wnd)->text(QAccessible::Name), QStringLiteral("窗口"));
}

// (The events that tell the bus of changes need a platform with an
// accessibility bridge; the desktop tests read the states they lead to.)
TEST_F(AccessibilityTest, ActionsClickLater) {
    // A tab's toggle action checks it once the event loop runs (not inside the call).
    Of(Named("tab_b"))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(Named("tab_b")->IsChecked());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Named("tab_b")->IsChecked());
    EXPECT_FALSE(Named("tab_a")->IsChecked());

    // The tile's toggle action turns its switch; the shown half is checked.
    Of(tiles->GetItemPanel(1))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(adapter->turnedOn, std::set<int>{1});
    SWindow* shown = tiles->GetItemPanel(1)->FindSwitch();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(Of(shown)->state().checked);

    // A button's press action clicks it: a command event.
    int commands = 0;
    Named("apply")->subscribeEvent(EVT_CMD, Subscriber([&](EventArgs*) { return ++commands, true; }, "count"));
    Of(Named("apply"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(commands, 1);
    // A disabled one takes no press.
    Named("apply")->EnableWindow(false);
    Of(Named("apply"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(commands, 1);
}

TEST_F(AccessibilityTest, TabGoesThroughTheStopsAndArrowsMoveInsideThem) {
    // Tabs (as one stop), search, tiles (as one stop), pages (one stop), apply, round again.
    std::vector<SFocusChain::Stop> stops = SFocusChain::Stops(wnd.GetRoot());
    ASSERT_EQ(stops.size(), 5u);
    EXPECT_EQ(stops[0].target, Named("tab_a")) << "the checked tab stands for the row";
    EXPECT_EQ(stops[1].target, Named("search"));
    EXPECT_EQ(stops[2].target, tiles->GetItemPanel(0));
    EXPECT_EQ(stops[3].target, Named("page1"));
    EXPECT_EQ(stops[4].target, Named("apply"));

    Named("tab_a")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Focus(), Qt::Key_Right);
    QTest::keyClick(Focus(), Qt::Key_Right);
    EXPECT_EQ(Focus(), Named("tab_c"));
    QTest::keyClick(Focus(), Qt::Key_Right);
    EXPECT_EQ(Focus(), Named("tab_c")) << "the row ends at its last tab";
    QTest::keyClick(Focus(), Qt::Key_Left);
    QTest::keyClick(Focus(), Qt::Key_Space);
    EXPECT_TRUE(Named("tab_b")->IsChecked());
    EXPECT_TRUE(Named("tab_b")->ShowsFocusFrame());

    QTest::keyClick(Focus(), Qt::Key_Tab);
    EXPECT_EQ(Focus(), wnd.FindChildByName2<SEdit>("search")->GetLineEdit());
    QTest::keyClick(Focus(), Qt::Key_Tab);
    EXPECT_EQ(Focus(), tiles->GetItemPanel(0));
    // Two columns: Down goes a row down, Right along it; Space turns the switch of the focused tile.
    QTest::keyClick(Focus(), Qt::Key_Down);
    QTest::keyClick(Focus(), Qt::Key_Right);
    ASSERT_EQ(Focus(), tiles->GetItemPanel(3));
    QTest::keyClick(Focus(), Qt::Key_Space);
    EXPECT_EQ(adapter->turnedOn, std::set<int>{3});
    EXPECT_EQ(Focus(), tiles->GetItemPanel(3)) << "the focus stays on the tile as the view refills";
    QTest::keyClick(Focus(), Qt::Key_Down);
    EXPECT_EQ(Focus(), tiles->GetItemPanel(3)) << "no tile below";

    QTest::keyClick(Focus(), Qt::Key_Tab);
    QTest::keyClick(Focus(), Qt::Key_Tab);
    EXPECT_EQ(Focus(), Named("apply"));
    QTest::keyClick(Focus(), Qt::Key_Tab);
    EXPECT_EQ(Focus(), Named("tab_b")) << "round to the checked tab";
    QTest::keyClick(Focus(), Qt::Key_Backtab);
    EXPECT_EQ(Focus(), Named("apply"));
    QTest::keyClick(Focus(), Qt::Key_Backtab);
    QTest::keyClick(Focus(), Qt::Key_Backtab);
    EXPECT_EQ(Focus(), tiles->GetItemPanel(3)) << "the view remembers its tile";
}

TEST_F(AccessibilityTest, TheFocusReturnsAfterADialog) {
    Named("apply")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(Focus(), Named("apply"));
    // Disabled while the dialog runs (as during a download), enabled again after.
    wnd.GetRoot()->EnableWindow(false);
    SHostDialog dialog;
    pugi::xml_document doc;
    doc.load_string("<SOUI width=\"200\" height=\"100\"><root><button id=\"1\" focusable=\"1\" "
                    "pos=\"0,0,@50,@20\">OK</button></root></SOUI>");
    ASSERT_TRUE(dialog.CreateFromXml(doc.document_element(), &wnd));
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        wnd.GetRoot()->EnableWindow(true);
        dialog.EndDialog(1);
    });
    EXPECT_EQ(dialog.DoModal(&wnd), 1);
    // The window's own focus: what it gives the keyboard when it is active again.
    EXPECT_EQ(wnd.focusWidget(), Named("apply"));
}

TEST_F(AccessibilityTest, MenuItemsAreMenuItemsAndTheKeysChooseThem) {
    SMenuEx menu;
    pugi::xml_document doc;
    doc.load_string("<menuRoot itemHeight=\"30\"><menuItem id=\"7\">打开</menuItem><sep/>"
                    "<menuItem id=\"8\" enable=\"0\">灰色</menuItem><menuItem id=\"9\">退出</menuItem></menuRoot>");
    ASSERT_TRUE(menu.LoadMenu(doc.document_element()));
    QAccessibleInterface* a = Of(&menu);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::PopupMenu);
    ASSERT_EQ(a->childCount(), 4);
    EXPECT_EQ(a->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), QStringLiteral("打开"));
    EXPECT_EQ(a->child(1)->role(), QAccessible::Separator);
    EXPECT_TRUE(a->child(2)->state().disabled);
    EXPECT_EQ(a->indexOfChild(a->child(3)), 3);
    // Down twice skips the separator and the disabled item; Return chooses.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10), 9);
    // The press action chooses its item.
    QTimer::singleShot(0, [&] { a->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10), 7);
}

// A window with a caption's image buttons and one focusable button, which
// counts the Enters that reach the window itself.
class EnterCountingHost : public SHostWnd {
public:
    int enters = 0;

protected:
    bool OnKeyReturn() override {
        ++enters;
        return true;
    }
};

constexpr const char* kCaptionLayout =
    "<SOUI width=\"300\" height=\"200\"><root>"
    "<caption name=\"cap\" pos=\"0,0,-0,@40\">"
    "  <imgbtn name=\"btn_close\" accName=\"关闭\" pos=\"-30,5,@20,@20\"/>"
    "  <imgbtn name=\"btn_min\" accName=\"最小化\" pos=\"-60,5,@20,@20\"/>"
    "</caption>"
    "<imgbtn name=\"btn_other\" accName=\"其他\" pos=\"10,50,@20,@20\"/>"
    "<button name=\"ok\" focusable=\"1\" pos=\"10,100,@80,@30\">确定</button>"
    "</root></SOUI>";

// The caption's image buttons (minimise, maximise, close) are Tab stops;
// image buttons elsewhere are not. A button that Qt focused because its
// window came to the front leaves Enter to the window until the keys choose it.
TEST(CaptionKeysTest, CaptionButtonsAreStopsAndEnterIsTheWindowsUntilAButtonIsChosen) {
    kztest::App();
    EnterCountingHost wnd;
    pugi::xml_document doc;
    doc.load_string(kCaptionLayout);
    ASSERT_TRUE(wnd.CreateFromXml(doc.document_element()));
    ASSERT_TRUE(kztest::ShowAndWait(wnd));
    std::map<std::string, int> clicks;
    for (const char* name : {"btn_close", "btn_min", "btn_other", "ok"})
        wnd.FindChildByName(name)->subscribeEvent(EVT_CMD, Subscriber([&clicks, name](EventArgs*) {
            ++clicks[name];
            return true;
        }, name));
    SWindow* ok = wnd.FindChildByName("ok");
    SWindow* close = wnd.FindChildByName("btn_close");
    SWindow* min = wnd.FindChildByName("btn_min");

    std::vector<QWidget*> targets;
    for (const SFocusChain::Stop& stop : SFocusChain::Stops(wnd.GetRoot())) targets.push_back(stop.target);
    EXPECT_EQ(targets, (std::vector<QWidget*>{close, min, ok}));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(close)->state().focusable);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(wnd.FindChildByName("btn_other"))->state().focusable);

    ok->setFocus(Qt::ActiveWindowFocusReason);  // as Qt does for a new window's first Tab stop
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(wnd.enters, 1);
    EXPECT_EQ(clicks["ok"], 0);

    QTest::keyClick(ok, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), close) << "round to the caption";
    EXPECT_TRUE(close->ShowsFocusFrame());
    QTest::keyClick(close, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), min);
    QTest::keyClick(min, Qt::Key_Space);
    EXPECT_EQ(clicks["btn_min"], 1);
    QTest::keyClick(min, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(clicks["ok"], 1) << "chosen by the keys, the button takes Enter";
    EXPECT_EQ(wnd.enters, 1);
}

// A window larger than its screen is drawn at a smaller scale through a view
// of its own; the bus still sees its root under the window and every control
// at its place on the screen.
TEST(ScaledWindowTest, TheBusSeesTheControlsOfAWindowDrawnAtAScale) {
    kztest::App();
    SHostWnd wnd;
    pugi::xml_document doc;
    doc.load_string("<SOUI width=\"4000\" height=\"3000\" resizable=\"0\"><root>"
                    "<button name=\"ok\" focusable=\"1\" pos=\"1000,1000,@400,@100\">确定</button>"
                    "</root></SOUI>");
    ASSERT_TRUE(wnd.CreateFromXml(doc.document_element()));
    ASSERT_TRUE(kztest::ShowAndWait(wnd));
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&wnd);
    wnd.ShowWindow(SW_MAXIMIZE);  // the screen's size: drawn below 1
    QTRY_VERIFY_WITH_TIMEOUT(wnd.Scale() < 1.0, 5000);
    const double scale = wnd.Scale();
    ASSERT_EQ(host->childCount(), 1) << "the root, not the view";
    QAccessibleInterface* root = host->child(0);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->object(), wnd.GetRoot());
    EXPECT_EQ(host->indexOfChild(root), 0);
    ASSERT_TRUE(root->parent());
    EXPECT_EQ(root->parent()->object(), &wnd);

    QAccessibleInterface* ok = QAccessible::queryAccessibleInterface(wnd.FindChildByName("ok"));
    EXPECT_EQ(ok->parent()->object(), wnd.GetRoot());
    EXPECT_EQ(ok->text(QAccessible::Name), QStringLiteral("确定"));
    const QRect place = ok->rect();
    EXPECT_NEAR(place.width(), 400 * scale, 2);
    EXPECT_NEAR(place.height(), 100 * scale, 2);
    // The layout is centred in the maximised window.
    const QPoint origin = wnd.mapToGlobal(wnd.LayoutArea().topLeft());
    EXPECT_NEAR(place.left() - origin.x(), 1000 * scale, 2);
    EXPECT_EQ(host->childAt(place.center().x(), place.center().y()), root);
}

// The name a screen reader says for a window: the layout's "accName" on its
// root element (with "{text}" the title), else the title; never a complaint
// about the attribute.
TEST(HostAccessibleNameTest, TheRootElementNamesTheWindow) {
    kztest::App();
    struct Row {
        const char* attributes;
        QString name;
    };
    const Row rows[] = {
        {"title=\"设置\"", QStringLiteral("设置")},
        {"title=\"窗口\" accName=\"我的补丁\"", QStringLiteral("我的补丁")},
        {"title=\"下载\" accName=\"{text}进度\"", QStringLiteral("下载进度")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        platform::DebugOutputCapture lines;
        pugi::xml_document doc;
        doc.load_string((std::string("<SOUI width=\"200\" height=\"100\" accRole=\"dialog\" ") + row.attributes +
                         "><root/></SOUI>")
                            .c_str());
        SHostWnd wnd;
        ASSERT_TRUE(wnd.CreateFromXml(doc.document_element()));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&wnd);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Dialog);
        EXPECT_EQ(a->text(QAccessible::Name), row.name);
        EXPECT_FALSE(lines.Contains("unknown attribute")) << lines.Lines().front();
    }
}

}  // namespace
