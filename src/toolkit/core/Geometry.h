/*
 * Plain value types for layout arithmetic; the rectangle operations return new values and leave
 * their operands unchanged.
 */
#pragma once
// Integer points, sizes and rectangles (right and bottom exclusive), Qt-free.
#include <algorithm>

namespace soui {

struct CPoint {
    int x = 0, y = 0;
    bool operator==(const CPoint&) const = default;
};

struct CSize {
    int cx = 0, cy = 0;
    bool operator==(const CSize&) const = default;
};

struct CRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    // Negative when the edges are crossed; IsEmpty() covers that case as well as zero width.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // With left 0 and right 10, x = 9 is inside and x = 10 is not, so adjacent rectangles share no
    // point.
    bool Contains(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    CRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // `by` holds four margins, not a position: 0,0,100,50 deflated by 5,5,5,5 gives 5,5,95,45.
    // Margins larger than the rectangle leave crossed edges.
    CRect Deflate(const CRect& by) const {
        return {left + by.left, top + by.top, right - by.right, bottom - by.bottom};
    }
    CRect Intersect(const CRect& o) const {
        CRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
        // Rectangles that only touch or lie apart give 0,0,0,0, not crossed edges.
        return r.IsEmpty() ? CRect{} : r;
    }
    bool operator==(const CRect&) const = default;
};

}  // namespace soui
