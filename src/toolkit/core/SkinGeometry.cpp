/*
 * Turns a skin's state or part number into a pixel rectangle of its image, and cuts a frame image
 * into paired source and destination pieces for stretching. The functions share no state and can
 * be called in any order. Frame sizes come from integer division, so leftover pixels at the right
 * or bottom edge belong to no frame.
 */
#include "toolkit/core/SkinGeometry.h"

#include <algorithm>
#include <cstdint>

namespace soui {

CRect SkinStateRect(CSize image, int states, bool vertical, int state) {
    if (states < 1) states = 1;
    if (state < 0 || state >= states) state = 0;
    if (vertical) {
        int h = image.cy / states;
        return {0, state * h, image.cx, state * h + h};
    }
    // A 43 pixel wide image with 4 states gives w = 10, so state 2 covers x 20 to 30 and the last
    // 3 columns are unused.
    int w = image.cx / states;
    return {state * w, 0, state * w + w, image.cy};
}

namespace {

// Splits [from,to) at the near and far margins; the margins shrink in
// proportion when they do not fit. Margins come from a layout file: counted in
// 64 bits and kept within [from,to], so no value of theirs can overflow.
void Cuts(int from, int to, int nearM, int farM, int out[4]) {
    const int64_t extent = std::max<int64_t>(int64_t{to} - from, 0);
    int64_t nearCut = std::max(nearM, 0), farCut = std::max(farM, 0);
    // The extent is at least 0, so the divisor below is never zero. For 0 to 10 with margins 12
    // and 8, near becomes 10 * 12 / 20 = 6 and far takes the remaining 4, giving cuts 0, 6, 6, 10
    // with nothing in the middle.
    if (nearCut + farCut > extent) {
        const int64_t n = extent * nearCut / (nearCut + farCut);
        nearCut = n;
        farCut = extent - n;
    }
    out[0] = from;
    out[1] = static_cast<int>(from + nearCut);
    out[2] = static_cast<int>(std::max<int64_t>(int64_t{to} - farCut, from));
    out[3] = to;
}

}  // namespace

std::vector<SlicePart> NineSlice(const CRect& src, const CRect& dst, const CRect& m) {
    int sx[4], sy[4], dx[4], dy[4];
    // Source and destination are cut separately, so margins may shrink in one and not the other;
    // corners are then scaled.
    Cuts(src.left, src.right, m.left, m.right, sx);
    Cuts(src.top, src.bottom, m.top, m.bottom, sy);
    Cuts(dst.left, dst.right, m.left, m.right, dx);
    Cuts(dst.top, dst.bottom, m.top, m.bottom, dy);
    std::vector<SlicePart> parts;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            SlicePart p{{sx[col], sy[row], sx[col + 1], sy[row + 1]}, {dx[col], dy[row], dx[col + 1], dy[row + 1]}};
            if (!p.src.IsEmpty() && !p.dst.IsEmpty()) parts.push_back(p);
        }
    return parts;
}

CRect ScrollbarPartRect(CSize image, int states, int part, int state) {
    if (states < 1) states = 1;
    if (state < 0 || state >= states) state = 0;
    int row = 0;
    switch (part) {
        case SB_LINEUP: row = 0; break;
        case SB_LINEDOWN: row = 1; break;
        case SB_THUMBTRACK: row = 2; break;
        // Both page areas share the rail row.
        case SB_PAGEUP:
        case SB_PAGEDOWN: row = 3; break;
        default: return {};
    }
    int w = image.cx / states, h = image.cy / 4;
    return {state * w, row * h, state * w + w, row * h + h};
}

CRect VScrollbarPartRect(CSize image, int states, int part, bool vertical) {
    if (!vertical) return {};
    if (part == SB_LINEUP || part == SB_LINEDOWN || part == SB_CORNER || part == SB_THUMBGRIPPER) return {};
    if (states < 1) states = 1;
    CRect upper{0, 0, image.cx / states, image.cy / 2};
    if (part == SB_PAGEUP || part == SB_PAGEDOWN) return upper.Offset(0, image.cy / 2);
    // Part numbers not tested above, the thumb's among them, get the upper half.
    return upper;
}

int VScrollbarWidth(CSize image, int states) { return image.cx / std::max(states, 1); }

}  // namespace soui
