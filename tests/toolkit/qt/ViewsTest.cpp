/*
 * Runs the tile, list and combo views of a real window against one adapter class that logs what is
 * clicked. A view asks the adapter for its count and has it fill item panels; clicks on those
 * panels or their buttons come back to the adapter as events. The tests then compare panel
 * geometry, texts and the logged positions, including after a refill, a scroll or a removal.
 * Adapters are reference counted, and the last test follows that count through a window's
 * lifetime.
 */
#include <gtest/gtest.h>

#include "ToolkitQtEnv.h"
#include "toolkit/qt/SComboView.h"
#include "toolkit/qt/SImageButton.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/WinMsg.h"

using namespace soui;

namespace {

// An adapter in the way the program's adapters work: it builds an item from
// the template once, fills its text and binds its button to the position.
class NamesAdapter : public SAdapterBase {
public:
    NamesAdapter(std::vector<QString> names, const char* button) : m_names(std::move(names)), m_button(button) {}
    int getCount() override { return int(m_names.size()); }
    void getView(int position, SWindow* item, const pugi::xml_node& tpl) override {
        ++fills;
        // The view can hand over a panel that was filled before, so the template is built only
        // into an empty one; otherwise each refill would add another set of children.
        if (item->GetChildWindows().empty()) item->InitFromXml(tpl);
        if (auto* text = item->FindChildByName2<SStatic>("text_modname")) text->SetWindowText(m_names[position]);
        if (auto* btn = item->FindChildByName2<SImageButton>(m_button)) {
            // Written on each fill, because a reused panel may now stand for another position.
            // OnButton reads the position from the sender, so one handler serves all rows.
            btn->SetUserData(uintptr_t(position));
            btn->subscribeEvent(EVT_CMD, Subscriber(&NamesAdapter::OnButton, this));
        }
        // The combo's items carry their text in the child with ID 1 instead of a named one.
        if (SWindow* idOne = item->FindChildByID(1)) idOne->SetWindowText(m_names[position]);
        item->subscribeEvent(EVT_ITEMPANEL_CLICK, Subscriber(&NamesAdapter::OnPanel, this));
    }
    std::u16string getItemText(int position) override { return m_names[position].toStdU16String(); }
    bool OnButton(EventArgs* e) {
        clicked.push_back(int(static_cast<SWindow*>(e->sender)->GetUserData()));
        return true;
    }
    bool OnPanel(EventArgs* e) {
        // Asks the panel for its index at click time, so nothing has to be stored on the panel as
        // is done for the button.
        panels.push_back(static_cast<SItemPanel*>(e->sender)->GetItemIndex());
        return true;
    }
    void Remove(int i) {
        // The name goes first and the view is told second, so that it refills from the shortened
        // list. The index must be an existing one, since erase does not check it.
        m_names.erase(m_names.begin() + i);
        notifyDataSetChanged();
    }
    std::vector<int> clicked, panels;
    int fills = 0;

private:
    std::vector<QString> m_names;
    const char* m_button;
};

std::vector<QString> Names(int n) {
    std::vector<QString> out;
    for (int i = 0; i < n; ++i) out.push_back(QStringLiteral("补丁%1").arg(i));
    return out;
}

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kztest::App();
        ASSERT_TRUE(wnd.Create());
        ASSERT_TRUE(kztest::ShowAndWait(wnd));
    }
    // Constructed with the fixture, before SetUp calls App(). A widget needs a QApplication by
    // then, which the global environment in ToolkitQtEnv.cpp has already created.
    SHostWnd wnd{"LAYOUT:XML_TEST"};
};

TEST_F(ViewsTest, TileViewFillsVisibleTilesAndBindsTheirButtons) {
    auto* tiles = wnd.FindChildByName2<STileView>("tiles");
    ASSERT_NE(tiles, nullptr);
    auto* adapter = new NamesAdapter(Names(8), "btn_turnon");
    tiles->SetAdapter(adapter);
    adapter->Release();  // the view keeps it alive
    EXPECT_EQ(adapter->RefCount(), 1);
    // 260 wide: two 120-wide columns; 150 high: rows 0..2 are (partly) visible.
    EXPECT_EQ(tiles->Columns(256), 2);
    SItemPanel* third = tiles->GetItemPanel(2);
    ASSERT_NE(third, nullptr);
    // With two columns, index 2 is row 1, column 0, so its top is 1 * 60.
    EXPECT_EQ(third->geometry(), QRect(0, 60, 120, 60));
    EXPECT_EQ(tiles->GetItemPanel(7), nullptr) << "the fourth row is below the view";
    auto* name = third->FindChildByName2<SStatic>("text_modname");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetWindowText(), QStringLiteral("补丁2"));
    EXPECT_TRUE(name->IsVisible(true)) << "items built after the window is shown are shown too";

    kztest::ClickControl(third->FindChildByName("btn_turnon"));
    EXPECT_EQ(adapter->clicked, std::vector<int>{2});

    // Notifying refills the same item windows; a second subscription is not added.
    adapter->notifyDataSetChanged();
    EXPECT_EQ(tiles->GetItemPanel(2), third);
    kztest::ClickControl(third->FindChildByName("btn_turnon"));
    // A doubled subscription would log this click twice and give three entries.
    EXPECT_EQ(adapter->clicked, (std::vector<int>{2, 2}));

    // Scrolling reuses windows for the rows that come in.
    tiles->SetScrollPos(tiles->GetScrollRange());
    // Eight tiles in two columns make four rows of 60, 240 in all. Index 7 is in the last row, at
    // 180, so it gets a panel only after scrolling to the end.
    SItemPanel* last = tiles->GetItemPanel(7);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->FindChildByName2<SStatic>("text_modname")->GetWindowText(), QStringLiteral("补丁7"));
    int windows = 0;
    for (QObject* o : tiles->children()) windows += dynamic_cast<SItemPanel*>(o) != nullptr;
    // At most one panel for each of the eight items, so scrolling has not piled up extra ones.
    EXPECT_LE(windows, 8);
}

TEST_F(ViewsTest, ListViewRowsShiftWhenOneIsRemoved) {
    auto* rows = wnd.FindChildByName2<SListView>("rows");
    ASSERT_NE(rows, nullptr);
    auto* adapter = new NamesAdapter(Names(3), "btn_turnoff");
    rows->SetAdapter(adapter);
    // The adapter is still used below, which relies on the reference the view holds.
    adapter->Release();
    SItemPanel* second = rows->GetItemPanel(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->geometry().top(), 30);
    // The row's handler removes the row from inside the click.
    second->FindChildByName("btn_turnoff")->subscribeEvent(EVT_CMD, Subscriber([&](EventArgs*) {
        adapter->Remove(1);
        return false;
    }, "remover"));
    kztest::ClickControl(second->FindChildByName("btn_turnoff"));
    EXPECT_EQ(rows->GetItemCount(), 2);
    SItemPanel* now = rows->GetItemPanel(1);
    ASSERT_NE(now, nullptr);
    // Taking index 1 out of 0, 1, 2 leaves 0 and 2, so the second row now shows the third name.
    EXPECT_EQ(now->FindChildByName2<SStatic>("text_modname")->GetWindowText(), QStringLiteral("补丁2"));
    EXPECT_EQ(rows->GetItemPanel(2), nullptr);

    // Twenty rows: a scrollbar appears and the rows narrow by its width.
    auto* many = new NamesAdapter(Names(20), "btn_turnoff");
    rows->SetAdapter(many);
    many->Release();
    EXPECT_GT(rows->GetScrollRange(), 0);
    EXPECT_EQ(rows->GetItemPanel(0)->width(), 310 - 4);
    QTest::mouseClick(rows->GetItemPanel(0), Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_EQ(rows->GetSel(), 0);
    EXPECT_EQ(many->panels, std::vector<int>{0});
}

TEST_F(ViewsTest, ComboViewShowsTheChosenItemsText) {
    auto* combo = wnd.FindChildByName2<SComboView>("cbx");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCueText(), QStringLiteral("全部"));
    auto* adapter = new NamesAdapter({QStringLiteral("全部"), QStringLiteral("鬼剑士"), QStringLiteral("神枪手")}, "none");
    combo->GetListView()->SetAdapter(adapter);
    adapter->Release();
    EXPECT_TRUE(combo->SetCurSel(0));
    EXPECT_EQ(combo->GetWindowText(), QStringLiteral("全部"));
    // Three items allow the indexes 0 to 2, so 3 is refused.
    EXPECT_FALSE(combo->SetCurSel(3));

    kztest::ClickControl(combo);
    ASSERT_TRUE(combo->IsDropped());
    SItemPanel* item = combo->GetListView()->GetItemPanel(2);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->height(), 28) << "the template's itemHeight";
    EXPECT_EQ(item->FindChildByID(1)->GetWindowText(), QStringLiteral("神枪手"));
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(adapter->panels, std::vector<int>{2});
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetWindowText(), QStringLiteral("神枪手"));
}

TEST_F(ViewsTest, ViewsDropTheirAdapterReferenceWhenDestroyed) {
    auto* adapter = new NamesAdapter(Names(2), "btn_turnon");
    adapter->AddRef();  // keep it to look at after the window is gone
    {
        SHostWnd other("LAYOUT:XML_TEST");
        ASSERT_TRUE(other.Create());
        other.FindChildByName2<STileView>("tiles")->SetAdapter(adapter);
        // One reference from new, one from AddRef and one held by the view.
        EXPECT_EQ(adapter->RefCount(), 3);
    }
    EXPECT_EQ(adapter->RefCount(), 2);
    // Gives back the test's own two references, after which the adapter must not be touched.
    adapter->Release();
    adapter->Release();
}

}  // namespace
