/*
 * Parses position and size texts and computes child rectangles from them. LayoutAnchored runs
 * passes of TryPlace, which gets each edge from ResolveEdge; the `resolved` flag tells whether a
 * sibling's rectangle may be used yet. LayoutLinear places children one after another in a single
 * pass. WrapContentSize and LinearWrapSize go the other way, from the children to the size a
 * parent needs. All four read the children's preferred sizes, which must be filled in beforehand.
 */
#include "toolkit/core/LayoutPos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "toolkit/core/AttrParse.h"

namespace soui {

// The first character chooses the reference and the rest is the number. "10" is 10 from the near
// edge, "-10" is 10 from the far edge, "[5" is 5 past the previous sibling's far edge, and "50%"
// is half the parent's extent.
std::optional<PosItem> ParsePosItem(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    PosItem item;
    bool prefixed = true;
    switch (text.front()) {
        case '|': item.ref = PosItem::Ref::Center; break;
        case '[': item.ref = PosItem::Ref::PrevFar; break;
        case '{': item.ref = PosItem::Ref::PrevNear; break;
        case ']': item.ref = PosItem::Ref::NextNear; break;
        case '}': item.ref = PosItem::Ref::NextFar; break;
        case '@': item.ref = PosItem::Ref::Size; break;
        default: prefixed = false; break;
    }
    if (prefixed) text = Trim(text.substr(1));
    bool percent = false;
    if (!text.empty() && text.back() == '%') {
        // A percentage is always of the parent, so it cannot be combined with a reference prefix.
        if (prefixed) return std::nullopt;
        percent = true;
        text.remove_suffix(1);
    }
    // The sign is taken from the text, not from the number, because "-0" must mean the far edge
    // itself while "0" means the near edge.
    bool negative = !text.empty() && text.front() == '-';
    std::string_view number = negative ? text.substr(1) : text;
    // from_chars does not accept a leading plus sign.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    float value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
    // After a prefix the sign is a direction, not a choice of edge: "[-5" is 5 before the previous
    // sibling's far edge.
    if (prefixed) {
        item.value = negative ? -value : value;
    } else if (percent) {
        item.ref = PosItem::Ref::Percent;
        item.value = negative ? -value : value;
    } else {
        item.ref = negative ? PosItem::Ref::Far : PosItem::Ref::Near;
        item.value = value;  // distance from that edge
    }
    return item;
}

std::optional<std::vector<PosItem>> ParsePos(std::string_view text) {
    std::vector<PosItem> items;
    for (const auto& part : SplitTrim(text, ',')) {
        auto item = ParsePosItem(part);
        if (!item) return std::nullopt;
        items.push_back(*item);
    }
    // Two items give the top left corner, with the size coming from elsewhere; four give left,
    // top, right and bottom.
    if (items.size() != 2 && items.size() != 4) return std::nullopt;
    // A size is measured from the first corner, so it can stand only in the third or fourth place.
    for (size_t i = 0; i < 2; ++i)
        if (items[i].ref == PosItem::Ref::Size) return std::nullopt;
    return items;
}

bool ParseSizeSpec(std::string_view text, int& out) {
    text = Trim(text);
    if (EqualsNoCase(text, "full") || EqualsNoCase(text, "match_parent")) {
        out = SIZE_MATCH_PARENT;
        return true;
    }
    if (EqualsNoCase(text, "wrap_content")) {
        out = SIZE_WRAP_CONTENT;
        return true;
    }
    int v = 0;
    // The number equal to SIZE_MATCH_PARENT is accepted and means the same as the word; anything
    // lower is refused.
    if (!ParseInt(text, v) || v < SIZE_MATCH_PARENT) return false;
    out = v;
    return true;
}

namespace {

int Round(float v) { return static_cast<int>(std::lround(v)); }

// A layout number rounded, kept within the int range (a float may hold far more).
int64_t RoundInRange(float v) {
    // This power of two is exact as a float, which the largest int is not. The check below turns
    // NaN, which from_chars can read from text, into 0, since clamp would not stop it.
    constexpr float kLimit = 2147483648.0f;
    if (!(v == v)) return 0;
    return std::lround(std::clamp(v, -kLimit, kLimit));
}

// Layout values come from layout files and may be as large as an int: sums
// are taken in 64 bits and stop at the int limits.
int Clamped(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Stops at the limit instead of wrapping: the largest int plus 1 stays the largest int.
int Sum(int a, int b) { return Clamped(int64_t{a} + b); }

// Edges are worked out in 64 bits from values that each fit an int, then clamped.
struct Axis {
    int64_t near, far;  // parent's edges on this axis
};

// The near/far edge of a rectangle on an axis.
int NearOf(const CRect& r, bool horizontal) { return horizontal ? r.left : r.top; }
int FarOf(const CRect& r, bool horizontal) { return horizontal ? r.right : r.bottom; }

// Resolves one edge coordinate; false when it depends on a sibling not yet placed.
bool ResolveEdge(const PosItem& item, const Axis& axis, bool horizontal,
                 const std::vector<LayoutChild>& children, size_t index, int64_t& out) {
    // Near, Far, Percent and Center need only the parent and always resolve. The sibling
    // references can fail, and the caller then tries again in a later pass.
    switch (item.ref) {
        case PosItem::Ref::Near: out = axis.near + RoundInRange(item.value); return true;
        // The value is a distance inwards: with the far edge at 400, "-10" gives 390.
        case PosItem::Ref::Far: out = axis.far - RoundInRange(item.value); return true;
        case PosItem::Ref::Percent:
            out = axis.near + RoundInRange(static_cast<float>(axis.far - axis.near) * item.value / 100.0f);
            return true;
        // The midpoint is an integer division, so edges 0 and 401 give 200.
        case PosItem::Ref::Center: out = (axis.near + axis.far) / 2 + RoundInRange(item.value); return true;
        case PosItem::Ref::PrevFar:
        case PosItem::Ref::PrevNear: {
            if (index == 0) {  // no previous sibling: the parent's near edge
                out = axis.near + RoundInRange(item.value);
                return true;
            }
            const auto& prev = children[index - 1];
            // The sibling's rectangle may still hold old coordinates until it is placed in this
            // layout.
            if (!prev.resolved) return false;
            int64_t base = item.ref == PosItem::Ref::PrevFar ? FarOf(prev.rect, horizontal) : NearOf(prev.rect, horizontal);
            out = base + RoundInRange(item.value);
            return true;
        }
        case PosItem::Ref::NextNear:
        case PosItem::Ref::NextFar: {
            if (index + 1 >= children.size()) {  // no next sibling: the parent's far edge
                out = axis.far + RoundInRange(item.value);
                return true;
            }
            const auto& next = children[index + 1];
            if (!next.resolved) return false;
            int64_t base = item.ref == PosItem::Ref::NextNear ? NearOf(next.rect, horizontal) : FarOf(next.rect, horizontal);
            // The value is added here too, so a gap before the next sibling is negative: "]-5"
            // with that sibling at 200 gives 195.
            out = base + RoundInRange(item.value);
            return true;
        }
        case PosItem::Ref::Size: return false;  // handled by the caller
    }
    return false;
}

// A fixed size is used as it is, and any other negative value than SIZE_MATCH_PARENT falls back to
// the preferred size.
int64_t SizeFromSpec(int size, int preferred, int64_t parentExtent) {
    if (size == SIZE_MATCH_PARENT) return parentExtent;
    if (size >= 0) return size;
    return preferred;
}

// Places child `i` and marks it resolved. On false neither its rectangle nor its flag has been
// changed, so the call can be repeated.
bool TryPlace(const CRect& parent, std::vector<LayoutChild>& children, size_t i) {
    LayoutChild& child = children[i];
    const auto& pos = child.param.pos;
    Axis ax{parent.left, parent.right}, ay{parent.top, parent.bottom};
    if (pos.empty()) {
        int w = child.param.width, h = child.param.height;
        if (w == SIZE_UNSPECIFIED && h == SIZE_UNSPECIFIED) {
            child.rect = parent;  // no pos and no size: fill the parent
        } else {
            // With only one of the two sizes given, the other wraps the content. The child sits at
            // the parent's top left corner.
            const int64_t cw = SizeFromSpec(w == SIZE_UNSPECIFIED ? SIZE_WRAP_CONTENT : w, child.preferred.cx,
                                            int64_t{parent.right} - parent.left);
            const int64_t ch = SizeFromSpec(h == SIZE_UNSPECIFIED ? SIZE_WRAP_CONTENT : h, child.preferred.cy,
                                            int64_t{parent.bottom} - parent.top);
            child.rect = {parent.left, parent.top, Clamped(parent.left + cw), Clamped(parent.top + ch)};
        }
        child.resolved = true;
        return true;
    }
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ResolveEdge(pos[0], ax, true, children, i, x1)) return false;
    if (!ResolveEdge(pos[1], ay, false, children, i, y1)) return false;
    if (pos.size() == 4) {
        // A size counts from the edge just resolved: "10,5,@80,@20" in a parent at 0,0 gives
        // 10,5,90,25.
        if (pos[2].ref == PosItem::Ref::Size) x2 = x1 + RoundInRange(pos[2].value);
        else if (!ResolveEdge(pos[2], ax, true, children, i, x2)) return false;
        if (pos[3].ref == PosItem::Ref::Size) y2 = y1 + RoundInRange(pos[3].value);
        else if (!ResolveEdge(pos[3], ay, false, children, i, y2)) return false;
    } else {
        // A two-item position takes its extent from width and height, and an unspecified one wraps
        // the content.
        int w = child.param.width == SIZE_UNSPECIFIED ? SIZE_WRAP_CONTENT : child.param.width;
        int h = child.param.height == SIZE_UNSPECIFIED ? SIZE_WRAP_CONTENT : child.param.height;
        x2 = x1 + SizeFromSpec(w, child.preferred.cx, ax.far - ax.near);
        y2 = y1 + SizeFromSpec(h, child.preferred.cy, ay.far - ay.near);
    }
    // The offsets are fractions of the child's own size. For "|0,|0" with offsetX -0.5 and width
    // 100 in a parent from 0 to 400, the edges 200 and 300 move by -50 to 150 and 250, which
    // centres the child.
    const int64_t dx = RoundInRange(static_cast<float>(x2 - x1) * child.param.offsetX);
    const int64_t dy = RoundInRange(static_cast<float>(y2 - y1) * child.param.offsetY);
    child.rect = CRect{Clamped(x1 + dx), Clamped(y1 + dy), Clamped(x2 + dx), Clamped(y2 + dy)};
    child.resolved = true;
    return true;
}

}  // namespace

void LayoutAnchored(const CRect& parent, std::vector<LayoutChild>& children) {
    // Flags from an earlier layout must go first, or siblings would be placed against outdated
    // rectangles.
    for (auto& c : children) c.resolved = false;
    size_t left = children.size();
    while (left > 0) {
        size_t placed = 0;
        // A child placed in this pass is usable by the ones after it. A chain of references to the
        // previous sibling therefore settles in one pass, while a chain to the next one settles
        // one child per pass from the end.
        for (size_t i = 0; i < children.size(); ++i)
            if (!children[i].resolved && TryPlace(parent, children, i)) ++placed;
        // No progress means the remaining children wait on each other, for example the first on
        // its next sibling and the second on its previous one. Without this exit the loop would
        // not end.
        if (placed == 0) break;
        left -= placed;
    }
    // Children in such a cycle get an empty rectangle at the parent's top left corner and stay
    // unresolved.
    for (auto& c : children)
        if (!c.resolved) c.rect = {parent.left, parent.top, parent.left, parent.top};
}

CSize WrapContentSize(const std::vector<LayoutChild>& children) {
    CSize size;
    for (const auto& c : children) {
        const auto& pos = c.param.pos;
        int x = 0, y = 0;
        if (!pos.empty()) {
            // Positions tied to the far edge, the centre, a percentage or a sibling are left out,
            // as they give no fixed distance from the near edge.
            if (pos[0].ref != PosItem::Ref::Near || pos[1].ref != PosItem::Ref::Near) continue;
            x = Round(pos[0].value);
            y = Round(pos[1].value);
        }
        int w = c.preferred.cx, h = c.preferred.cy;
        if (pos.size() == 4) {
            // Of the four-item positions only those with both sizes explicit count: "10,5,@80,@20"
            // asks for 90 by 25.
            if (pos[2].ref != PosItem::Ref::Size || pos[3].ref != PosItem::Ref::Size) continue;
            w = Round(pos[2].value);
            h = Round(pos[3].value);
        } else {
            if (c.param.width >= 0) w = c.param.width;
            if (c.param.height >= 0) h = c.param.height;
        }
        // The result starts at zero and only grows, so no children, or only skipped ones, give 0
        // by 0.
        size.cx = std::max(size.cx, Sum(x, w));
        size.cy = std::max(size.cy, Sum(y, h));
    }
    return size;
}

// Places the children in order along the main axis; their `pos` and offsets are not used. The
// rectangles may run past the parent's end, as nothing is shrunk to fit.
void LayoutLinear(const CRect& parent, bool vertical, int interval, std::vector<LayoutChild>& children) {
    int64_t cursor = vertical ? parent.top : parent.left;
    const int64_t end = vertical ? parent.bottom : parent.right;
    const int64_t crossStart = vertical ? parent.left : parent.top;
    const int64_t crossExtent =
        vertical ? int64_t{parent.right} - parent.left : int64_t{parent.bottom} - parent.top;
    for (size_t i = 0; i < children.size(); ++i) {
        auto& c = children[i];
        int mainSpec = vertical ? c.param.height : c.param.width;
        int crossSpec = vertical ? c.param.width : c.param.height;
        int mainPref = vertical ? c.preferred.cy : c.preferred.cx;
        int crossPref = vertical ? c.preferred.cx : c.preferred.cy;
        // Matching the parent takes what is left at this point, without reserving room for later
        // children. Widths 100, match and 50 with interval 10 in a parent from 0 to 300 give
        // 0..100, 110..300 and 310..360.
        const int64_t main = mainSpec == SIZE_MATCH_PARENT ? std::max<int64_t>(0, end - cursor)
                                                           : (mainSpec >= 0 ? mainSpec : mainPref);
        // On the cross axis matching the parent means its full extent, whatever the siblings take.
        const int64_t cross =
            crossSpec == SIZE_MATCH_PARENT ? crossExtent : (crossSpec >= 0 ? crossSpec : crossPref);
        const int from = Clamped(cursor), to = Clamped(cursor + main);
        const int crossFrom = Clamped(crossStart), crossTo = Clamped(crossStart + cross);
        if (vertical) c.rect = {crossFrom, from, crossTo, to};
        else c.rect = {from, crossFrom, to, crossTo};
        c.resolved = true;
        // Each step is within a few ints: 64 bits hold far more children than a layout has.
        cursor += main + interval;
    }
}

// Adds up the sizes along the main axis and takes the largest across it. A child without a fixed
// size counts with its preferred one, as there is no parent extent to match yet.
CSize LinearWrapSize(bool vertical, int interval, const std::vector<LayoutChild>& children) {
    int main = 0, cross = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const auto& c = children[i];
        int mainSpec = vertical ? c.param.height : c.param.width;
        int crossSpec = vertical ? c.param.width : c.param.height;
        main = Sum(main, mainSpec >= 0 ? mainSpec : (vertical ? c.preferred.cy : c.preferred.cx));
        cross = std::max(cross, crossSpec >= 0 ? crossSpec : (vertical ? c.preferred.cx : c.preferred.cy));
        // The interval lies between children only: widths 100 and 50 with interval 10 need 160.
        if (i > 0) main = Sum(main, interval);
    }
    return vertical ? CSize{cross, main} : CSize{main, cross};
}

}  // namespace soui
