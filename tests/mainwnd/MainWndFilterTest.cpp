// Tag tabs, search and the page bar: what each one asks of the service and shows.
#include <QLineEdit>

#include "MainWndFixture.h"
#include "toolkit/qt/SEdit.h"

namespace mainwndtest {
namespace {

constexpr int kPageSize = 8;

// Rounds up, so a partly filled last page counts: 8 tools need 1 page, 9 need 2, and none need 0.
int PagesFor(size_t tools) { return static_cast<int>((tools + kPageSize - 1) / kPageSize); }

class MainWndFilterTest : public MainWndTest {
protected:
    // Only fills the box; the filter changes with the next click on the search button or a tab.
    void TypeSearch(const QString& text) {
        auto* edit = Find<soui::SEdit>("edit_search");
        ASSERT_NE(edit, nullptr);
        edit->SetWindowText(text);
    }
    // Tile ids are the catalogue's tools `from`.. in catalogue order.
    std::vector<int32_t> CatalogueSlice(const std::vector<int>& ids, size_t from) {
        std::vector<int32_t> slice;
        // Stops at a full page or at the end of the list, so a last page may be shorter and a
        // start beyond the end gives an empty slice.
        for (size_t i = from; i < ids.size() && i < from + kPageSize; ++i) slice.push_back(ids[i]);
        return slice;
    }
    std::vector<int> AllIds() {
        std::vector<int> ids;
        for (const auto& tool : s_service->catalogue().tools) ids.push_back(tool.toolInfoId);
        return ids;
    }
};

TEST_F(MainWndFilterTest, ATabFiltersByItsHeroTagAndAllPatchesFiltersNothing) {
    OpenMainWindow();
    CAppData& app = CAppData::GetInstance();
    // Counted after the window is open, so that reports sent while opening are left out of the
    // comparison.
    size_t before = ReportCount();

    Click("tag_pagef");  // 鬼剑士, tag 46
    EXPECT_EQ(app.m_strTagFilter, "46");
    // The expected ids come from the test service's own catalogue, not from what the program has
    // stored.
    std::vector<int> withTag = ToolsWithTag(46);
    EXPECT_EQ(TileIds(), CatalogueSlice(withTag, 0));
    EXPECT_EQ(m_dlg->TotalPages(), PagesFor(withTag.size()));
    EXPECT_TRUE(Find("btn_page1")->IsChecked());
    EXPECT_EQ(ReportsSince(before), (std::vector<ReportRow>{{1, 19, "鬼剑士"}}));

    Click("tag_pageb");  // 热门补丁, tag 42: more than one page
    std::vector<int> popular = ToolsWithTag(42);
    EXPECT_EQ(app.m_strTagFilter, "42");
    EXPECT_EQ(TileIds(), CatalogueSlice(popular, 0));
    EXPECT_EQ(m_dlg->TotalPages(), PagesFor(popular.size()));

    Click("tag_pagea");  // 全部补丁: not a tag, so no filter
    EXPECT_EQ(app.m_strTagFilter, "");
    EXPECT_EQ(TileIds(), CatalogueSlice(AllIds(), 0));
    EXPECT_EQ(m_dlg->TotalPages(), 9);
}

TEST_F(MainWndFilterTest, SearchKeepsTheTabAndAnEmptySearchClearsOnlyTheName) {
    OpenMainWindow();
    CAppData& app = CAppData::GetInstance();
    Click("tag_pageb");  // 热门补丁
    size_t before = ReportCount();

    TypeSearch(QStringLiteral("界面"));
    Click("left_search");
    EXPECT_EQ(app.m_strSearchText, "界面");  // UTF-8
    EXPECT_EQ(app.m_strTagFilter, "42");
    // Without this an empty result would pass, since the loop below would check nothing.
    ASSERT_FALSE(TileIds().empty());
    for (int32_t id : TileIds()) {
        const ToolInfo& tool = app.m_mapTileTools.at(id);
        EXPECT_NE(tool.toolName.find("界面"), std::string::npos) << tool.toolName;
        // The name is checked in the program's data, the tag in the service's record, so both
        // filters must have held at once.
        const auto* record = s_service->catalogue().FindTool(id);
        EXPECT_NE(std::find(record->tagIds.begin(), record->tagIds.end(), 42), record->tagIds.end()) << id;
    }
    EXPECT_EQ(ReportsSince(before), (std::vector<ReportRow>{{1, 12, "界面"}}));
    EXPECT_TRUE(Find("tag_pageb")->IsChecked());

    before = ReportCount();
    TypeSearch(QString());
    Click("left_search");
    EXPECT_EQ(app.m_strSearchText, "");
    EXPECT_EQ(app.m_strTagFilter, "42");
    EXPECT_EQ(TileIds(), CatalogueSlice(ToolsWithTag(42), 0));
    EXPECT_TRUE(ReportsSince(before).empty());  // an empty search is not reported

    // A tab change takes the box's text as the name filter.
    TypeSearch(QStringLiteral("时装"));
    // The search button is not clicked here; the tab click alone applies the new text and drops
    // tag 42.
    Click("tag_pagea");
    EXPECT_EQ(app.m_strSearchText, "时装");
    EXPECT_EQ(app.m_strTagFilter, "");
    for (int32_t id : TileIds()) EXPECT_NE(app.m_mapTileTools.at(id).toolName.find("时装"), std::string::npos);
}

TEST_F(MainWndFilterTest, PageButtonsShowTheirPageAndMoveTheGapMarks) {
    OpenMainWindow();
    const std::vector<int> all = AllIds();
    ASSERT_EQ(m_dlg->TotalPages(), 9);

    // The button names are positions, not page numbers. In the first layout the fifth position
    // shows page 5, whose tiles start at index 4 * 8 = 32. Afterwards page 5 sits in the fourth
    // position, and the gap marks stand in for the hidden second and sixth.
    Click("btn_page5");  // 5 of 9: 1 … 4 5 6 … 9
    EXPECT_EQ(TileIds(), CatalogueSlice(all, 4 * kPageSize));
    EXPECT_TRUE(Find("ect_front")->isVisible());
    EXPECT_TRUE(Find("ect_back")->isVisible());
    EXPECT_FALSE(Find("btn_page2")->isVisible());
    EXPECT_FALSE(Find("btn_page6")->isVisible());
    EXPECT_EQ(Find("btn_page4")->GetWindowText(), "5");
    EXPECT_TRUE(Find("btn_page4")->IsChecked());

    // The seventh position holds the last page, 9, which starts at index 64. The positions before
    // it then count up to it, so the sixth shows 8.
    Click("btn_page7");  // 9: 1 … 5 6 7 8 9
    EXPECT_EQ(TileIds(), CatalogueSlice(all, 8 * kPageSize));
    EXPECT_TRUE(Find("ect_front")->isVisible());
    EXPECT_FALSE(Find("ect_back")->isVisible());
    EXPECT_EQ(Find("btn_page6")->GetWindowText(), "8");
    EXPECT_TRUE(Find("btn_page7")->IsChecked());

    // In the layout for page 9 the third position shows 5. Choosing it brings back the middle
    // layout, with page 5 in the fourth position.
    Click("btn_page3");  // 5 again, from the last layout: the middle one
    EXPECT_EQ(TileIds(), CatalogueSlice(all, 4 * kPageSize));
    EXPECT_TRUE(Find("btn_page4")->IsChecked());
    EXPECT_EQ(Find("btn_page4")->GetWindowText(), "5");

    Click("btn_page1");
    EXPECT_EQ(TileIds(), CatalogueSlice(all, 0));
    // Near the start no pages are left out in front, so the second button takes the place of the
    // front mark again.
    EXPECT_FALSE(Find("ect_front")->isVisible());
    EXPECT_TRUE(Find("btn_page2")->isVisible());

    // A tab click lays the bar out anew at page 1.
    Click("btn_page5");
    // Clicked while page 5 is showing, so the checks below prove that the old page is not carried
    // over to the new tab.
    Click("tag_pagef");
    EXPECT_TRUE(Find("btn_page1")->IsChecked());
    EXPECT_EQ(m_dlg->TotalPages(), PagesFor(ToolsWithTag(46).size()));
}

}  // namespace
}  // namespace mainwndtest
