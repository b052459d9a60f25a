/*
 * Supplies the geometry for two scrolling views, one with full-width rows and one with a grid of
 * tiles. SPanelView does the scrolling and handles the item windows; these classes answer where an
 * item lies and how tall the content is, in content coordinates that ignore the scroll position.
 * Sizes come from the view's attributes or its template, and only positive ones are accepted.
 */
#include "toolkit/qt/SListView.h"

#include "toolkit/core/AttrParse.h"

namespace soui {

bool SListView::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    if (name == "itemHeight" || name == "defItemHeight") {
        int n = 0;
        if (ParseInt(value, n) && n > 0) m_nItemHeight = n;
        if (!loading) RefreshItems();
        return true;
    }
    return SPanelView::SetAttribute(name, value, loading);
}

void SListView::OnInitFinished(const pugi::xml_node& node) {
    SPanelView::OnInitFinished(node);
    pugi::xml_node tpl = node.child("template");
    int n = 0;
    // The view's own itemHeight wins over the template. In the template, "height" is tried only
    // when "itemHeight" does not parse.
    if (tpl && !node.attribute("itemHeight") &&
        (ParseInt(tpl.attribute("itemHeight").value(), n) || ParseInt(tpl.attribute("height").value(), n)) && n > 0)
        m_nItemHeight = n;
}

QRect SListView::ItemRect(int index, int viewWidth) const {
    return QRect(0, index * m_nItemHeight, viewWidth, m_nItemHeight);
}

int SListView::ContentHeight(int) const { return m_nCount * m_nItemHeight; }

bool STileView::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    int n = 0;
    if (name == "itemWidth") {
        if (ParseInt(value, n) && n > 0) m_nItemWidth = n;
    } else if (name == "itemHeight") {
        if (ParseInt(value, n) && n > 0) m_nItemHeight = n;
    } else if (name == "itemSize") {
        CSize s;
        if (ParseSize2(value, s) && s.cx > 0 && s.cy > 0) m_nItemWidth = s.cx, m_nItemHeight = s.cy;
    } else if (name == "marginSize") {
        if (ParseInt(value, n) && n >= 0) m_nMarginSize = n;
    } else {
        return SPanelView::SetAttribute(name, value, loading);
    }
    if (!loading) RefreshItems();
    return true;
}

void STileView::OnInitFinished(const pugi::xml_node& node) {
    SPanelView::OnInitFinished(node);
    pugi::xml_node tpl = node.child("template");
    int n = 0;
    // Either itemWidth or itemSize on the view settles the width, so the template is then not
    // consulted.
    if (tpl && !node.attribute("itemWidth") && !node.attribute("itemSize") &&
        ParseInt(tpl.attribute("width").value(), n) && n > 0)
        m_nItemWidth = n;
    if (tpl && !node.attribute("itemHeight") && !node.attribute("itemSize") &&
        ParseInt(tpl.attribute("height").value(), n) && n > 0)
        m_nItemHeight = n;
}

int STileView::Columns(int viewWidth) const {
    // The last tile in a row needs no margin after it, so one margin is added to the width first:
    // 320 wide with tiles of 100 and margin 10 gives 330 / 110 = 3. A view narrower than one tile
    // still gets one column, which keeps the divisions by the column count valid.
    return std::max(1, (viewWidth + m_nMarginSize) / (m_nItemWidth + m_nMarginSize));
}

QRect STileView::ItemRect(int index, int viewWidth) const {
    int cols = Columns(viewWidth);
    // With 3 columns, 100 x 100 tiles and margin 10, index 4 is column 1, row 1, at (110, 110).
    int col = index % cols, row = index / cols;
    return QRect(col * (m_nItemWidth + m_nMarginSize), row * (m_nItemHeight + m_nMarginSize), m_nItemWidth,
                 m_nItemHeight);
}

int STileView::NeighbourIndex(int index, int key) const {
    const int cols = Columns(ViewWidth());
    if (key == Qt::Key_Up) return index - cols >= 0 ? index - cols : index;
    // A move that would leave the items stays put: with 7 items in 3 columns, Down from 4 would
    // reach 7, so it returns 4.
    if (key == Qt::Key_Down) return index + cols < m_nCount ? index + cols : index;
    return SPanelView::NeighbourIndex(index, key);
}

int STileView::ContentHeight(int viewWidth) const {
    if (m_nCount == 0) return 0;
    // Rounds up to count a partly filled row: 7 items in 3 columns make (7 + 2) / 3 = 3 rows.
    // Margins lie only between rows, hence rows - 1.
    int rows = (m_nCount + Columns(viewWidth) - 1) / Columns(viewWidth);
    return rows * m_nItemHeight + (rows - 1) * m_nMarginSize;
}

}  // namespace soui
