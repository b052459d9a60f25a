#pragma once
// Where each state and part of a skin lies in its image, and how an image
// frame stretches. Painting itself is the Qt side's; these rules are not.
#include <vector>

#include "toolkit/core/Geometry.h"

namespace soui {

// An image list holds `states` frames side by side (or stacked when
// `vertical`). A state outside 0..states-1 uses frame 0. states < 1 counts as 1.
CRect SkinStateRect(CSize image, int states, bool vertical, int state);

// Nine-slice stretching of `src` into `dst` with the stretch margins
// (left, top, right, bottom): corners keep their size, edges stretch along one
// axis, the centre along both. Margins larger than the destination are shrunk
// in proportion. Parts with an empty source or destination are left out.
struct SlicePart {
    CRect src, dst;
    bool operator==(const SlicePart&) const = default;
};
std::vector<SlicePart> NineSlice(const CRect& src, const CRect& dst, const CRect& margins);

// Scrollbar parts, as a scrollbar asks its skin for them.
enum ScrollbarPart {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBTRACK = 5,
    SB_CORNER = 10,
    SB_THUMBGRIPPER = 11,
};

// The general scrollbar skin: the image is a grid of 4 rows (up arrow, down
// arrow, thumb, rail) by `states` columns (normal, hover, pushed, disabled).
CRect ScrollbarPartRect(CSize image, int states, int part, int state);

// The program's vertical scrollbar skin ("vscrollbar"): one picture, the upper
// half for the thumb and the lower half for the rail; no arrows, no corner, no
// gripper, nothing at all for a horizontal bar. The state is not used.
CRect VScrollbarPartRect(CSize image, int states, int part, bool vertical);
int VScrollbarWidth(CSize image, int states);

}  // namespace soui
