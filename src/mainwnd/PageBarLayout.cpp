/*
 * Works out the page bar as plain values without touching a window, once for a fresh answer and
 * once for a page the user chose.
 */
#include "mainwnd/PageBarLayout.h"

#include <algorithm>

namespace {
constexpr int kMaxPlainPages = 7;
constexpr int kWideBarWidth = 278;
constexpr int kButtonPitch = 39;
}  // namespace

PageBarState PageBarForPages(int pages) {
    pages = std::max(0, pages);
    PageBarState s;
    s.checkIndex = 0;
    if (pages > kMaxPlainPages) {
        s.width = kWideBarWidth;
        for (int i = 0; i < PageBarState::kButtons; ++i) {
            s.shown[i] = true;
            s.captions[i] = i + 1;
        }
        s.shown[5] = false;
        s.backShown = true;
        s.captions[6] = pages;
        return s;
    }
    // Three pages give 3 * 39 + 5 = 122; seven give 278, the same as the wide bar.
    s.width = pages * kButtonPitch + 5;
    for (int i = 0; i < PageBarState::kButtons; ++i) {
        s.shown[i] = i + 1 <= pages;
        s.captions[i] = i + 1;
    }
    return s;
}

PageBarState PageBarAroundPage(int total, int page) {
    PageBarState s;
    s.shown = {true, true, true, true, true, true, true};
    s.captions[0] = 1;
    s.captions[6] = total;
    if (page <= 4) {
        s.shown[5] = false;
        s.backShown = true;
        for (int i = 1; i <= 5; ++i) s.captions[i] = i + 1;
        // Coming from the bar around page 5, page 4 was clicked on the third radio but now stands
        // on the fourth, so the check must move.
        if (page == 4) s.checkIndex = 3;
    } else if (page <= total - 4) {
        // Page 10 of 20 gives 1 … 9 10 11 … 20.
        s.shown[1] = s.shown[5] = false;
        s.frontShown = s.backShown = true;
        s.captions[2] = page - 1;
        s.captions[3] = page;
        s.captions[4] = page + 1;
        s.checkIndex = 3;
    } else {
        s.shown[1] = false;
        s.frontShown = true;
        // With 20 pages the captions are 15 to 19 and the 15 is hidden: 1 … 16 17 18 19 20. Page
        // 17 then stands on the fourth radio.
        for (int i = 1; i <= 5; ++i) s.captions[i] = total - 6 + i;
        if (total == page + 3) s.checkIndex = 3;
    }
    return s;
}

const char* PageBarPosFormat() { return "|-%d,-97,|%d,-63"; }
