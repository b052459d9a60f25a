#pragma once
// The page bar under the tiles: seven page radios "btn_page1".."btn_page7",
// with the gap marks "ect_front" (in the place of the second) and "ect_back"
// (in the place of the sixth). With more than seven pages the bar shows the
// first and the last page, a window of pages around the current one, and a
// gap mark where pages are left out.
#include <array>

struct PageBarState {
    static constexpr int kButtons = 7;
    std::array<bool, kButtons> shown{};
    // The page number each radio shows; 0 leaves that radio's caption as it is.
    std::array<int, kButtons> captions{};
    bool frontShown = false;
    bool backShown = false;
    // The bar's width; 0 leaves width and position as they are.
    int width = 0;
    // The radio (0-based) to check; -1 leaves the check where the user put it.
    int checkIndex = -1;
};

// The bar for a fresh answer of `pages` pages (negative counts as 0): pages
// 1..7, or 1 2 3 4 5 … N beyond seven; "btn_page1" checked.
PageBarState PageBarForPages(int pages);

// The bar of `total` (> 7) pages after the user chose `page`: the checked
// radio always shows `page`.
PageBarState PageBarAroundPage(int total, int page);

// The bar's "pos" attribute for `width`: centred on the parent, 2 pixels right,
// 97 to 63 pixels above the parent's bottom.
const char* PageBarPosFormat();
