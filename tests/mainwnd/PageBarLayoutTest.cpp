// The page bar's layouts: captions of the seven radios read left to right with
// "…" for a shown gap mark, and the radio checked afterwards.
#include <gtest/gtest.h>

#include "mainwnd/PageBarLayout.h"

namespace {

// Applies `s` to a bar whose captions are `captions` and renders it.
std::string Render(const PageBarState& s, std::array<int, 7>& captions) {
    std::string text;
    for (int i = 0; i < 7; ++i) {
        if (s.captions[i]) captions[i] = s.captions[i];
        if (i == 1 && s.frontShown) text += "… ";
        if (s.shown[i]) text += std::to_string(captions[i]) + " ";
        if (i == 5 && s.backShown) text += "… ";
    }
    if (!text.empty()) text.pop_back();
    return text;
}

TEST(PageBarLayout, FreshLayoutsByPageCount) {
    struct Row {
        int pages;
        std::string bar;
        int width;
    };
    for (const Row& row : {Row{0, "", 5}, Row{1, "1", 44}, Row{3, "1 2 3", 122}, Row{7, "1 2 3 4 5 6 7", 278},
                           Row{8, "1 2 3 4 5 … 8", 278}, Row{20, "1 2 3 4 5 … 20", 278}, Row{-3, "", 5}}) {
        std::array<int, 7> captions{};
        PageBarState s = PageBarForPages(row.pages);
        EXPECT_EQ(Render(s, captions), row.bar) << row.pages;
        EXPECT_EQ(s.width, row.width) << row.pages;
        EXPECT_EQ(s.checkIndex, 0);
    }
}

TEST(PageBarLayout, ClicksAroundThePageKeepTheChosenPageChecked) {
    struct Click {
        int page;
        std::string bar;
        int checked;  // radio index checked by the layout, -1: the clicked one stays
    };
    struct Row {
        int total;
        std::vector<Click> clicks;
    };
    const Row rows[] = {
        {8, {{5, "1 … 4 5 6 7 8", 3}}},
        {20, {{5, "1 … 4 5 6 … 20", 3}, {20, "1 … 16 17 18 19 20", -1}, {17, "1 … 16 17 18 19 20", 3}}},
        {20, {{5, "1 … 4 5 6 … 20", 3}, {4, "1 2 3 4 5 … 20", 3}}},
        {20, {{3, "1 2 3 4 5 … 20", -1}, {16, "1 … 15 16 17 … 20", 3}}},
    };
    for (const Row& row : rows) {
        std::array<int, 7> captions{};
        Render(PageBarForPages(row.total), captions);
        for (const Click& click : row.clicks) {
            PageBarState s = PageBarAroundPage(row.total, click.page);
            EXPECT_EQ(Render(s, captions), click.bar) << row.total << " page " << click.page;
            EXPECT_EQ(s.checkIndex, click.checked) << row.total << " page " << click.page;
            if (s.checkIndex >= 0) {
                EXPECT_EQ(captions[static_cast<size_t>(s.checkIndex)], click.page);
            }
        }
    }
}

}  // namespace
