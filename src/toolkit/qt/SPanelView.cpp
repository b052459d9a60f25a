/*
 * Shows an adapter's items through a pool of item windows that covers only the visible part of the
 * content. Subclasses supply ItemRect and ContentHeight; changes to the data, scroll position or
 * layout lead to RefreshItems, which picks the visible indexes, reuses or creates windows and has
 * the adapter fill them. Selection and focus are kept as item indexes, because a window can stand
 * for another item after a scroll. The scrollbar is painted and handled by the view itself, with
 * no child widget for it.
 */
#include "toolkit/qt/SPanelView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "toolkit/core/AttrParse.h"
#include "toolkit/core/SkinGeometry.h"
#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/SSkinScrollbar.h"
#include "toolkit/qt/WinMsg.h"

namespace soui {

SPanelView::SPanelView() {
    m_bClickable = false;
    setFocusPolicy(Qt::ClickFocus);
}

SPanelView::~SPanelView() {
    // No refresh here: the concrete view is already gone.
    if (m_pAdapter) {
        // Unregistering comes first, while the view's reference still keeps the adapter alive.
        m_pAdapter->unregisterDataSetObserver(this);
        m_pAdapter->Release();
    }
}

bool SPanelView::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    int n = 0;
    if (name == "sbSkin" || name == "vscrollSkin") {
        SApplication* app = SApplication::getSingletonPtr();
        // A skin of another type casts to null, and the thumb is then painted as a plain grey bar.
        m_pSbSkin = std::dynamic_pointer_cast<SSkinScrollbar>(app ? app->GetSkin(value) : nullptr);
    } else if (name == "sbWidth" || name == "scrollbarWidth") {
        if (ParseInt(value, n)) m_nSbWidth = std::max(0, n);
    } else if (name == "colorItemHover" || name == "colorHover") {
        m_colorItemHover = ToQColor(value);
    } else if (name == "colorItemSel" || name == "colorSelected") {
        m_colorItemSel = ToQColor(value);
    } else if (name == "curSel") {
        if (ParseInt(value, n)) m_nSel = n;
    } else if (name == "hotTrack" || name == "wantTab" || name == "header" || name == "headerHeight" || name == "dividerSize") {
        // Hover always tracks; Tab handling and headers are not needed here.
    } else {
        return SWindow::SetAttribute(name, value, loading);
    }
    if (!loading) RefreshItems();
    return true;
}

void SPanelView::OnInitFinished(const pugi::xml_node& node) {
    if (pugi::xml_node tpl = node.child("template")) SetTemplate(tpl);
}

void SPanelView::SetTemplate(const pugi::xml_node& node) {
    // The view keeps its own copy, so the caller's XML document need not outlive this call.
    // Nothing is refreshed here.
    m_template.reset();
    m_template.append_copy(node);
}

void SPanelView::SetAdapter(SAdapterBase* adapter) {
    if (adapter == m_pAdapter) return;
    // The new adapter is referenced before the old one is released, so an object that only the old
    // one kept alive survives the change.
    if (adapter) adapter->AddRef();
    if (m_pAdapter) {
        m_pAdapter->unregisterDataSetObserver(this);
        m_pAdapter->Release();
    }
    m_pAdapter = adapter;
    if (m_pAdapter) m_pAdapter->registerDataSetObserver(this);
    // Item windows carry the old adapter's content and subscriptions: start afresh.
    for (SItemPanel* p : m_pool) {
        p->hide();
        // Deletion waits for the event loop, since this call may come from a handler of one of
        // these windows. Clearing the pool at once keeps the refresh below from reusing them.
        p->deleteLater();
    }
    m_pool.clear();
    m_nScrollPos = 0;
    RefreshItems();
}

void SPanelView::onChanged() { RefreshItems(); }

void SPanelView::onInvalidated() { RefreshItems(); }

int SPanelView::ViewWidth() const {
    int w = GetClientRect().width();
    if (ScrollbarVisible()) w -= m_nSbWidth;
    return std::max(0, w);
}

bool SPanelView::ScrollbarVisible() const {
    if (m_nSbWidth <= 0) return false;
    // Measured at the full width on purpose: ViewWidth() asks this method, so using it here would
    // recurse without end.
    int full = GetClientRect().width();
    return ContentHeight(full) > GetClientRect().height();
}

int SPanelView::GetScrollRange() const {
    return std::max(0, ContentHeight(ViewWidth()) - GetClientRect().height());
}

void SPanelView::SetScrollPos(int pos) {
    pos = std::clamp(pos, 0, GetScrollRange());
    if (pos == m_nScrollPos) return;
    m_nScrollPos = pos;
    RefreshItems();
}

void SPanelView::EnsureVisible(int index) {
    QRect r = ItemRect(index, ViewWidth());
    int h = GetClientRect().height();
    // Scrolls no further than needed: with rows of 30 and a view of 100 at position 0, row 10 ends
    // at 330, so the position becomes 230.
    if (r.top() < m_nScrollPos) SetScrollPos(r.top());
    else if (r.bottom() + 1 > m_nScrollPos + h) SetScrollPos(r.bottom() + 1 - h);
}

void SPanelView::SetSel(int index) {
    // The index is stored as given, even without a window; RefreshItems marks the item when it
    // scrolls into view. No callback runs and nothing scrolls.
    m_nSel = index;
    for (SItemPanel* p : m_pool) p->SetSelected(p->isVisible() && p->GetItemIndex() == index && index >= 0);
}

SItemPanel* SPanelView::GetItemPanel(int index) const {
    for (SItemPanel* p : m_pool)
        if (!p->isHidden() && p->GetItemIndex() == index) return p;
    return nullptr;
}

void SPanelView::UpdateChildrenPosition() { RefreshItems(); }

SItemPanel* SPanelView::FocusTarget() const {
    // The last focused item comes first, then the selected one, then the lowest index shown. The
    // first two count only if they have a window now.
    if (SItemPanel* p = GetItemPanel(m_nFocusIndex)) return p;
    if (SItemPanel* p = GetItemPanel(m_nSel)) return p;
    SItemPanel* first = nullptr;
    for (SItemPanel* p : m_pool)
        if (!p->isHidden() && p->GetItemIndex() >= 0 && (!first || p->GetItemIndex() < first->GetItemIndex())) first = p;
    return first;
}

bool SPanelView::FocusItem(int index) {
    if (m_nCount <= 0) return false;
    index = std::clamp(index, 0, m_nCount - 1);
    // Must precede the lookup: an item off screen has no window until the scroll has refreshed the
    // pool.
    EnsureVisible(index);
    SItemPanel* panel = GetItemPanel(index);
    if (!panel) return false;
    m_nFocusIndex = index;
    panel->setFocus(Qt::ShortcutFocusReason);
    return true;
}

int SPanelView::NeighbourIndex(int index, int key) const {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Up: return std::max(0, index - 1);
        case Qt::Key_Right:
        // For an empty view this gives -1, which FocusItem turns away by its count test.
        case Qt::Key_Down: return std::min(m_nCount - 1, index + 1);
        case Qt::Key_Home: return 0;
        case Qt::Key_End: return m_nCount - 1;
        default: return index;
    }
}

void SPanelView::RefreshItems() {
    if (m_bRefreshing) {
        // An adapter notified while we were asking it for items: go round again.
        m_bRefreshAgain = true;
        return;
    }
    m_bRefreshing = true;
    // The adapter's code runs inside this method and may delete the view.
    QPointer<SPanelView> guard(this);
    // An item that loses its window keeps the focus in the view, not elsewhere in the window.
    int focusIndex = -1;
    for (SItemPanel* p : m_pool)
        if (p->hasFocus()) focusIndex = p->GetItemIndex();
    do {
        m_bRefreshAgain = false;
        m_nCount = m_pAdapter ? m_pAdapter->getCount() : 0;
        // The range depends on the new count, so a shrunken list pulls the position back before
        // the visible items are chosen.
        m_nScrollPos = std::clamp(m_nScrollPos, 0, GetScrollRange());
        QRect client = GetClientRect();
        int w = ViewWidth();
        std::vector<int> visible;
        for (int i = 0; i < m_nCount; ++i) {
            QRect r = ItemRect(i, w);
            // With rows of 30, a view of 100 and position 45, rows 1 to 4 are taken and row 5, at
            // 150, ends the search. Stopping there requires that ItemRect's tops never decrease as
            // the index grows.
            if (r.bottom() >= m_nScrollPos && r.top() < m_nScrollPos + client.height()) visible.push_back(i);
            else if (r.top() >= m_nScrollPos + client.height()) break;
        }
        // Windows already showing a still-visible item keep it; the rest are free.
        std::vector<SItemPanel*> byIndex(visible.size(), nullptr);
        std::vector<SItemPanel*> free;
        for (SItemPanel* p : m_pool) {
            auto it = std::find(visible.begin(), visible.end(), p->GetItemIndex());
            if (it != visible.end() && !byIndex[it - visible.begin()]) byIndex[it - visible.begin()] = p;
            else free.push_back(p);
        }
        for (SItemPanel* p : free) {
            // Hiding a focused widget makes Qt pass the focus on, so the view takes it first. That
            // is also how the code after the loop knows that the focus has to be given back.
            if (p->hasFocus()) setFocus(Qt::OtherFocusReason);
            p->hide();
            // -1 matches no visible index, so a parked window is not taken for an item it showed
            // before.
            p->SetItemIndex(-1);
        }
        for (size_t k = 0; k < visible.size(); ++k) {
            int i = visible[k];
            SItemPanel* panel = byIndex[k];
            if (!panel) {
                if (!free.empty()) {
                    panel = free.back();
                    free.pop_back();
                } else {
                    panel = new SItemPanel(this);
                    panel->SetItemColors(m_colorItemHover, m_colorItemSel);
                    m_pool.push_back(panel);
                }
            }
            panel->SetItemIndex(i);
            QRect r = ItemRect(i, w).translated(client.left(), client.top() - m_nScrollPos);
            // Index, geometry and selection are set before getView, so the adapter fills a window
            // that already has its final place.
            panel->setGeometry(r);
            panel->SetSelected(i == m_nSel);
            panel->show();
            m_pAdapter->getView(i, panel, m_template.document_element());
            // Returns without resetting m_bRefreshing, since the view and its members no longer
            // exist.
            if (!guard) return;
            panel->UpdateChildrenPosition();
            // The count and the visible indexes may be out of date after a notification, so the
            // rest of this pass is dropped and a new one begins.
            if (m_bRefreshAgain) break;
        }
    } while (m_bRefreshAgain);
    // Has to be cleared before FocusItem, whose scrolling calls RefreshItems again and would
    // otherwise only set the repeat flag.
    m_bRefreshing = false;
    // If the focused item is gone, the last one takes over: focus on index 4 in a list cut to 3
    // items goes to index 2.
    if (focusIndex >= 0 && hasFocus()) FocusItem(std::min(focusIndex, m_nCount - 1));
    update();
}

void SPanelView::OnItemClick(SItemPanel* panel) {
    if (!panel) return;
    int index = panel->GetItemIndex();
    SetSel(index);
    // The callback comes last because it may rebuild or delete the view; the caller,
    // SItemPanel::OnClick, checks its own guard afterwards.
    if (m_onItemClicked) m_onItemClicked(index);
}

QRect SPanelView::ScrollbarRect() const {
    QRect c = GetClientRect();
    return QRect(c.right() + 1 - m_nSbWidth, c.top(), m_nSbWidth, c.height());
}

QRect SPanelView::ThumbRect() const {
    QRect track = ScrollbarRect();
    int content = ContentHeight(ViewWidth());
    if (content <= 0) return {};
    // The thumb's share of the track equals the view's share of the content, but at least 10
    // pixels: a track of 200 and content of 800 give 50. At position 300 of a range of 600 it sits
    // halfway along the free 150, at 75.
    int h = std::max(10, track.height() * track.height() / content);
    int range = GetScrollRange();
    int y = range > 0 ? (track.height() - h) * m_nScrollPos / range : 0;
    return QRect(track.left(), track.top() + y, track.width(), h);
}

void SPanelView::OnPaintContent(QPainter& painter) {
    if (!ScrollbarVisible()) return;
    if (m_pSbSkin) {
        m_pSbSkin->DrawPart(painter, ScrollbarRect(), SB_PAGEUP, 0, true);
        m_pSbSkin->DrawPart(painter, ThumbRect(), SB_THUMBTRACK, m_bDraggingThumb ? 2 : 0, true);
    } else {
        painter.fillRect(ThumbRect(), QColor(128, 128, 128, 160));
    }
}

void SPanelView::wheelEvent(QWheelEvent* e) {
    // With nothing to scroll, the ignored event goes on to the parent, so an outer view can use
    // it.
    if (GetScrollRange() <= 0) return e->ignore();
    int pixels = 0;
    if (!e->pixelDelta().isNull()) {
        pixels = e->pixelDelta().y();  // touchpads: pixels as given
    } else {
        // 40 pixels per notch; high-resolution wheels send parts of a notch,
        // which add up instead of being lost to rounding.
        m_nWheelRest += e->angleDelta().y() * kWheelStep;
        // With a step of 40, a wheel part of 8 units adds 320, which gives 2 pixels and leaves 80;
        // the next 8 units make 400, so 3 pixels and 40 left.
        pixels = m_nWheelRest / 120;
        m_nWheelRest -= pixels * 120;
    }
    // Turning the wheel up gives a positive delta, which has to lower the scroll position.
    SetScrollPos(m_nScrollPos - pixels);
    e->accept();
    RelayMoveAt(e->position().toPoint());
}

void SPanelView::RelayMoveAt(const QPoint& pt) {
    // The rows moved under a cursor that did not: the tooltip follows the row now there.
    QWidget* under = childAt(pt);
    SWindow* target = nullptr;
    // The widget under the cursor may be a plain Qt child, so the search climbs to the nearest
    // SWindow and stops at the view, which is the fallback.
    for (QWidget* w = under; w && !target && w != this; w = w->parentWidget()) target = dynamic_cast<SWindow*>(w);
    if (!target) target = this;
    if (SHostWnd* host = GetHostWnd()) host->RelayMouseToToolTip(target, WM_MOUSEMOVE, target->mapFrom(this, pt));
}

void SPanelView::mousePressEvent(QMouseEvent* e) {
    QPoint pt = e->position().toPoint();
    if (e->button() == Qt::LeftButton && ScrollbarVisible() && ScrollbarRect().contains(pt)) {
        QRect thumb = ThumbRect();
        if (thumb.contains(pt)) {
            m_bDraggingThumb = true;
            m_nDragStartY = pt.y();
            m_nDragStartPos = m_nScrollPos;
        } else {
            int page = GetClientRect().height();
            // A press on the track outside the thumb moves one view height towards the cursor.
            SetScrollPos(m_nScrollPos + (pt.y() < thumb.top() ? -page : page));
        }
        return e->accept();
    }
    SWindow::mousePressEvent(e);
}

void SPanelView::mouseMoveEvent(QMouseEvent* e) {
    if (m_bDraggingThumb) {
        QRect track = ScrollbarRect();
        int free = track.height() - ThumbRect().height();
        // The offset is taken from where the drag began, so rounding does not build up: with 150
        // free pixels and a range of 600, 15 pixels of mouse travel scroll 60. A thumb that fills
        // the track leaves no travel to divide by.
        if (free > 0)
            SetScrollPos(m_nDragStartPos + (e->position().toPoint().y() - m_nDragStartY) * GetScrollRange() / free);
        return e->accept();
    }
    SWindow::mouseMoveEvent(e);
}

void SPanelView::mouseReleaseEvent(QMouseEvent* e) {
    if (m_bDraggingThumb) {
        m_bDraggingThumb = false;
        // The thumb is drawn in another state while dragged, so it needs a repaint even if nothing
        // scrolled.
        update();
        return e->accept();
    }
    SWindow::mouseReleaseEvent(e);
}

}  // namespace soui
