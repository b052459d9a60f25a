#pragma once
// The "pos" notation of layouts and the anchor layout that places children.
//
// A "pos" holds 2 or 4 comma-separated items: x1,y1[,x2,y2]. Each item is a
// number with an optional prefix:
//   n      from the parent's near edge (left/top of the client area)
//   -n     from the parent's far edge (right/bottom); "-0" is the far edge itself
//   n%     a percentage of the parent's client width/height, from the near edge
//   |n     from the parent's centre (n may be negative)
//   [n     from the previous sibling's far edge (its right/bottom)
//   {n     from the previous sibling's near edge (its left/top)
//   ]n     from the next sibling's near edge (its left/top)
//   }n     from the next sibling's far edge (its right/bottom)
//   @n     (x2/y2 only) a size: x2 = x1 + n
// With two items the size comes from "size"/"width"/"height" or, when those
// are absent or -1, from the content's preferred size. "offset" fx,fy moves the
// result by fx*width, fy*height (so "-0.5,-0.5" centres it on the point).
// Width/height specs: n pixels, -1 wrap content, -2 (or "full") fill the parent.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/Geometry.h"

namespace soui {

struct PosItem {
    enum class Ref { Near, Far, Percent, Center, PrevFar, PrevNear, NextNear, NextFar, Size };
    Ref ref = Ref::Near;
    float value = 0;
    bool operator==(const PosItem&) const = default;
};

// Parses one item; nullopt when it is not valid.
std::optional<PosItem> ParsePosItem(std::string_view text);
// Parses a whole "pos"; nullopt unless it has 2 or 4 valid items.
std::optional<std::vector<PosItem>> ParsePos(std::string_view text);

enum : int { SIZE_WRAP_CONTENT = -1, SIZE_MATCH_PARENT = -2, SIZE_UNSPECIFIED = -3 };
// "120" -> 120, "-1" -> wrap, "-2"/"full" -> fill; false when invalid.
bool ParseSizeSpec(std::string_view text, int& out);

struct LayoutParam {
    std::vector<PosItem> pos;  // empty = none given
    int width = SIZE_UNSPECIFIED;
    int height = SIZE_UNSPECIFIED;
    float offsetX = 0, offsetY = 0;
};

struct LayoutChild {
    LayoutParam param;
    CSize preferred;  // content size, used for wrap-content
    CRect rect;       // result, in the same coordinates as the parent rectangle
    bool resolved = false;
};

// Places every child inside `parent` (the parent's client rectangle). Children
// that refer to each other are resolved in as many passes as needed; a child
// that cannot be resolved (a cycle, or a missing sibling) gets an empty
// rectangle at the parent's origin and resolved = false.
void LayoutAnchored(const CRect& parent, std::vector<LayoutChild>& children);

// The size a parent must have to hold children placed from its near edges
// (items that depend on the parent's size do not count).
CSize WrapContentSize(const std::vector<LayoutChild>& children);

// Stacks the children vertically (or horizontally) from the parent's near
// edge with `interval` pixels between them. Fill on the stacking axis takes
// the rest of the parent.
void LayoutLinear(const CRect& parent, bool vertical, int interval, std::vector<LayoutChild>& children);
CSize LinearWrapSize(bool vertical, int interval, const std::vector<LayoutChild>& children);

}  // namespace soui
