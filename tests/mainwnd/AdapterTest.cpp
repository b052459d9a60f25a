// The view adapters on their own: notifications, list edits, texts, and the
// order of a tile's switch and its callback, in real views offscreen.
#include <clocale>

#include "MainWndFixture.h"
#include "mainwnd/CKZAdapterComboView.h"
#include "mainwnd/ToolItemTexts.h"
#include "toolkit/qt/SComboView.h"

namespace mainwndtest {
namespace {

// Counts change notifications only; invalidations are ignored, so the tests can compare exact
// numbers.
class CountingObserver : public soui::IDataSetObserver {
public:
    void onChanged() override { ++changes; }
    void onInvalidated() override {}
    int changes = 0;
};

// Serves as owner for all three adapter kinds and keeps the calls as text in the order they
// arrive. A combo call puts the combo's id before the entry: entry 2 of combo 4 becomes "combo 4
// 2".
struct Recorder : IModTileViewCallback, IModListViewCallback, IKZComboViewCallback {
    void OnTileTurnOn(int i) override { calls.push_back("on " + std::to_string(i)); }
    void OnTileTurnOff(int i) override { calls.push_back("off " + std::to_string(i)); }
    void OnTilePicture(int i) override { calls.push_back("picture " + std::to_string(i)); }
    void OnListTurnOn(int i) override { calls.push_back("list on " + std::to_string(i)); }
    void OnListTurnOff(int i) override { calls.push_back("list off " + std::to_string(i)); }
    void OnComboSelChanged(int i, int combo) override {
        calls.push_back("combo " + std::to_string(combo) + " " + std::to_string(i));
    }
    std::vector<std::string> calls;
};

TEST(ToolItemTexts, CountScoreAndSizeFormats) {
    EXPECT_EQ(FormatToolCount(113), "113次");
    // From 10000 on: 万 and 亿, one decimal below ten units, rounded down.
    struct Row {
        // The rows sit on both sides of each change of format: 15999 is cut to 1.5, 99999 stays at
        // 9.9 instead of rounding up to 10, and from 100000 on the decimal is gone. A whole unit
        // shows no ".0", and the last row is the largest int32_t.
        int32_t count;
        const char* text;
    } counts[] = {{0, "0次"},          {9999, "9999次"},        {10000, "1万次"},      {15000, "1.5万次"},
                  {15999, "1.5万次"}, {99999, "9.9万次"},      {100000, "10万次"},    {123456, "12万次"},
                  {99999999, "9999万次"}, {100000000, "1亿次"}, {2147483647, "21亿次"}};
    for (const Row& row : counts) EXPECT_EQ(FormatToolCount(row.count), QString::fromUtf8(row.text)) << row.count;
    EXPECT_EQ(FormatToolScore(9.9), "9.9分");
    EXPECT_EQ(FormatToolScore(4), "4.0分");
    EXPECT_EQ(FormatToolSize(31.94), "31.9M");
    // Sizes are rounded, unlike counts: 31.94 gives 31.9, while 0.05 goes up to 0.1.
    EXPECT_EQ(FormatToolSize(0.05), "0.1M");
}

TEST(ToolItemTexts, ScoreAndSizeIgnoreTheNumericLocale) {
    // A German desktop writes "9,9" with printf; the tiles must not.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null and changes nothing when the locale is missing, so skipping here
    // leaves nothing to restore. The old name was copied into a string because a later setlocale
    // call may overwrite the returned buffer.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(FormatToolScore(9.9), "9.9分");
    EXPECT_EQ(FormatToolSize(31.94), "31.9M");
    // The locale belongs to the whole process, so later tests would inherit the German one.
    std::setlocale(LC_NUMERIC, before.c_str());
}

// One observer serves the three adapters in turn, so its count runs on through the test: 4 after
// the list, 5 after the tiles, 7 after the combo.
TEST(AdapterLists, EditsAndTheirNotifications) {
    Recorder owner;
    CountingObserver observer;
    auto* list = new CKZAdapterListView(&owner);
    list->registerDataSetObserver(&observer);
    list->AddTool(7);
    list->AddTool(7);  // repeats are the owner's business
    list->AddTool(9);
    EXPECT_EQ(observer.changes, 3);
    list->RemoveTool(5);  // absent: nothing, no notification
    EXPECT_EQ(observer.changes, 3);
    // Only the first of the two 7s goes; the other stays in front of 9.
    list->RemoveTool(7);
    EXPECT_EQ(list->GetToolIds(), (std::vector<int32_t>{7, 9}));
    EXPECT_EQ(observer.changes, 4);
    // The observer lives on the stack, so it is taken off before the test gives up its reference
    // to the adapter.
    list->unregisterDataSetObserver(&observer);
    list->Release();

    auto* tiles = new CKZAdapterTileView(&owner);
    tiles->registerDataSetObserver(&observer);
    tiles->Deselect(42);  // not selected, still refreshed
    EXPECT_EQ(observer.changes, 5);
    tiles->unregisterDataSetObserver(&observer);
    tiles->Release();

    auto* combo = new CKZAdapterComboView(&owner);
    combo->registerDataSetObserver(&observer);
    combo->AddItem(u"全部");
    combo->AddItems({TagInfo{u"乙", 5}, TagInfo{u"甲", 2}});
    EXPECT_EQ(observer.changes, 7);  // one for the set
    // 甲 with tag 2 comes before 乙 with tag 5, although it was given second. Both follow the entry
    // added by text alone, which has index 0 and tag 0.
    EXPECT_EQ(combo->getItemText(1), u"甲");
    EXPECT_EQ(combo->GetItem(2).tagId, 5);
    EXPECT_EQ(combo->GetItem(0).tagId, 0);
    EXPECT_EQ(combo->GetItem(9).tagId, 0);  // out of range: an empty entry
    combo->unregisterDataSetObserver(&observer);
    combo->Release();
}

class AdapterViewTest : public MainWndTest {};

TEST_F(AdapterViewTest, ATileShowsItsSwitchBeforeTheOwnerHearsAndRowsMoveUp) {
    OpenMainWindow();
    // The owner sees the switched state when it is called.
    bool shownWhenCalled = false;
    // The handler is a std::function because it is filled in only after the tiles exist, just
    // before the click.
    struct Owner : IModTileViewCallback {
        std::function<void(int)> on;
        void OnTileTurnOn(int i) override { on(i); }
        void OnTileTurnOff(int) override {}
        void OnTilePicture(int) override {}
    } owner;
    auto* view = Find<soui::STileView>("mod_titleview");
    auto* tiles = new CKZAdapterTileView(&owner);
    view->SetAdapter(tiles);
    // Gives up the reference from `new`; the view keeps its own, so `tiles` can still be used
    // below.
    tiles->Release();
    std::vector<ToolInfo> page;
    // at() throws for an unknown id, so these tools must have been loaded by opening the window.
    for (int32_t id : {1001, 1002, 1003}) page.push_back(CAppData::GetInstance().m_mapTileTools.at(id));
    tiles->SetTools(page);
    owner.on = [&](int i) {
        EXPECT_EQ(i, 2);
        // The "turn off" button is visible only on a tile that is on, so this records what the
        // tile shows during the call, not after it.
        shownWhenCalled = TilePanel(2)->FindChildByName("btn_turnoff")->isVisible();
    };
    ClickTileSwitch(2, "btn_turnon");
    EXPECT_TRUE(shownWhenCalled);
    EXPECT_TRUE(tiles->IsSelected(1003));

    // Removing the second of three rows: the owner hears 1 while it is there.
    Recorder rows;
    auto* listView = Find<soui::SListView>("lv_selected");
    auto* list = new CKZAdapterListView(&rows);
    listView->SetAdapter(list);
    list->Release();
    for (int32_t id : {1001, 1002, 1003}) list->AddTool(id);
    // Row 1 holds tool 1002. The recorder only notes the call, so it is the adapter that takes the
    // row out and leaves 1001 and 1003.
    Click(RowPanel(1)->FindChildByName("btn_turnoff"));
    EXPECT_EQ(rows.calls, (std::vector<std::string>{"list off 1"}));
    EXPECT_EQ(list->GetToolIds(), (std::vector<int32_t>{1001, 1003}));
}

TEST_F(AdapterViewTest, AComboEntryReportsItsComboId) {
    OpenMainWindow();
    auto* combo = Find<soui::SComboView>("cbx_right_first");
    ASSERT_NE(combo, nullptr);
    Recorder owner;
    auto* adapter = new CKZAdapterComboView(&owner);
    // The id comes back with each selection, so one owner can tell several combos apart.
    adapter->m_nComboId = 4;
    combo->SetAdapter(adapter);
    adapter->Release();
    adapter->AddItem(u"全部");
    adapter->AddItems(CAppData::GetInstance().m_setCategoryTags);
    combo->SetVisible(true);
    combo->DropDown();
    // The entry's panel appears only some time after the list drops down. Entry 2 is the second
    // tag, since "全部" takes index 0. The assertion ends the test before a missing panel could be
    // clicked.
    ASSERT_TRUE(WaitFor([&] { return combo->GetListView()->GetItemPanel(2) && combo->GetListView()->GetItemPanel(2)->isVisible(); }, 3000));
    Click(combo->GetListView()->GetItemPanel(2));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"combo 4 2"}));
    // The closed box takes over the name of the chosen entry.
    EXPECT_EQ(combo->GetWindowText().toStdU16String(), adapter->GetItem(2).tagName);
}

}  // namespace
}  // namespace mainwndtest
