/*
 * Turns a menu node into a flat list of rows, paints them with skins and waits in a nested event
 * loop for a choice. LoadMenu fills m_items and sizes the window; TrackPopupMenu then shows it and
 * blocks, with m_loop pointing at its local loop. Mouse and keyboard share m_hover, and a choice
 * or Esc goes through EndMenu, which stores m_result and leaves the loop. Sizing, painting and hit
 * testing rely on the same row heights, so these must change together.
 */
#include "toolkit/qt/SMenuEx.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <pugixml.hpp>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/FontMap.h"
#include "toolkit/qt/PopupPlacement.h"
#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/SApplication.h"

namespace soui {

namespace {
ISkinObjPtr Skin(const char* name) {
    SApplication* app = SApplication::getSingletonPtr();
    return app && *name ? app->GetSkin(name) : nullptr;
}
}  // namespace

// Mouse tracking delivers moves without a pressed button, which the hover needs.
SMenuEx::SMenuEx() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    SApplication* app = SApplication::getSingletonPtr();
    if (app) m_font = app->GetUiDef().DefaultFont();
}

// Deleting the menu while it is tracked ends the nested loop; TrackPopupMenu then finds its guard
// null and returns 0 without touching a member.
SMenuEx::~SMenuEx() {
    if (m_loop) m_loop->exit(0);
}

// An empty node is refused before anything changes. A second load replaces skins and items, while
// a colour or font whose attribute is absent keeps its earlier value.
bool SMenuEx::LoadMenu(const pugi::xml_node& root) {
    if (!root) return false;
    int n = 0;
    CRect r;
    CSize s;
    m_frameSkin = Skin(root.attribute("frameSkin").value());
    m_sepSkin = Skin(root.attribute("sepSkin").value());
    m_itemSkin = Skin(root.attribute("itemSkin").value());
    m_iconSkin = Skin(root.attribute("iconSkin").value());
    m_arrowSkin = Skin(root.attribute("arrowSkin").value());
    if (ParseRect4(root.attribute("margin").value(), r)) m_margin = QMargins(r.left, r.top, r.right, r.bottom);
    if (ParseSize2(root.attribute("iconSize").value(), s)) m_iconSize = QSize(s.cx, s.cy);
    if (ParseInt(root.attribute("itemHeight").value(), n) && n > 0) m_itemHeight = n;
    if (ParseInt(root.attribute("iconBarWidth").value(), n) && n >= 0) m_iconBarWidth = n;
    if (ParseInt(root.attribute("minWidth").value(), n) && n >= 0) m_minWidth = n;
    if (ParseInt(root.attribute("maxWidth").value(), n) && n > 0) m_maxWidth = n;
    if (root.attribute("colorText")) m_colorText = ToQColor(root.attribute("colorText").value());
    if (root.attribute("colorTextDisable")) m_colorTextDisable = ToQColor(root.attribute("colorTextDisable").value());
    if (root.attribute("font")) m_font = ParseFontDesc(root.attribute("font").value(), m_font);
    // A separator is as high as its skin, up to 10 pixels: a skin 4 high gives 4, one 24 high
    // gives 10.
    if (m_sepSkin && !m_sepSkin->GetSkinSize().isEmpty()) m_sepHeight = std::min(m_sepSkin->GetSkinSize().height(), 10);
    // Items take m_font and m_colorTextDisable as their defaults, so the menu's own attributes
    // have to be read before this loop.
    m_items.clear();
    for (auto node : root.children()) {
        std::string tag = node.name();
        Item item;
        if (tag == "sep") {
            item.separator = true;
        } else if (tag == "menuItem") {
            ParseInt(node.attribute("id").value(), item.id);
            item.text = QString::fromUtf8(node.text().get()).trimmed();
            item.enabled = !node.attribute("enable") || ParseBool(node.attribute("enable").value());
            item.checked = node.attribute("check") && ParseBool(node.attribute("check").value());
            ParseInt(node.attribute("icon").value(), item.icon);
            item.colorTextDisable = node.attribute("colorTextDisable") ? ToQColor(node.attribute("colorTextDisable").value())
                                                                       : m_colorTextDisable;
            item.font = ParseFontDesc(node.attribute("font").value(), m_font);
        } else {
            continue;
        }
        m_items.push_back(item);
    }
    resize(ComputeSize());
    return true;
}

QSize SMenuEx::ComputeSize() const {
    int textW = 0, h = 0;
    for (const Item& item : m_items) {
        h += item.separator ? m_sepHeight : m_itemHeight;
        if (!item.separator) textW = std::max(textW, QFontMetrics(MakeFont(item.font)).horizontalAdvance(item.text));
    }
    int w = m_iconBarWidth + textW + 30 + m_margin.left() + m_margin.right();
    // std::clamp needs a lower bound that is not above the upper one; when minWidth exceeds
    // maxWidth, minWidth wins.
    w = std::clamp(w, m_minWidth, std::max(m_minWidth, m_maxWidth));
    return QSize(w, h + m_margin.top() + m_margin.bottom());
}

// Rows are stacked from the top margin: with margin 5, item height 30 and a separator of 3 in
// second place, row 2 starts at 5 + 30 + 3 = 38. An index out of range gives an empty rectangle.
QRect SMenuEx::ItemRect(int index) const {
    int y = m_margin.top();
    for (int i = 0; i < int(m_items.size()); ++i) {
        int h = m_items[i].separator ? m_sepHeight : m_itemHeight;
        if (i == index) return QRect(m_margin.left(), y, width() - m_margin.left() - m_margin.right(), h);
        y += h;
    }
    return {};
}

int SMenuEx::ItemAt(const QPoint& pt) const {
    for (int i = 0; i < int(m_items.size()); ++i)
        if (ItemRect(i).contains(pt)) return i;
    return -1;
}

int SMenuEx::TrackPopupMenu(unsigned, int x, int y, QWidget* owner, int scale) {
    if (m_items.empty()) return 0;
    if (scale > 0 && scale != 100) resize(ComputeSize() * scale / 100);
    m_result = 0;
    m_hover = -1;
    AnchorToOwner(this, owner);
    move(PlacePopup(QPoint(x, y), size(), ScreenAreaAt(QPoint(x, y))));
    show();
    setFocus();
    QEventLoop loop;
    m_loop = &loop;
    QPointer<SMenuEx> guard(this);
    loop.exec();
    if (!guard) return 0;
    // Cleared before hide, since hideEvent uses m_loop and the loop is a local about to go away.
    m_loop = nullptr;
    hide();
    return m_result;
}

// The result is stored before hide because hideEvent leaves the loop with m_result. The caller
// gets m_result too, so an item with id 0 looks like a dismissal.
void SMenuEx::EndMenu(int id) {
    m_result = id;
    if (m_loop) m_loop->exit(id);
    hide();
}

void SMenuEx::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_frameSkin) m_frameSkin->Draw(p, rect(), 0);
    else p.fillRect(rect(), Qt::white);
    for (int i = 0; i < int(m_items.size()); ++i) {
        const Item& item = m_items[i];
        QRect r = ItemRect(i);
        if (item.separator) {
            if (m_sepSkin) m_sepSkin->Draw(p, r, 0);
            continue;
        }
        if (i == m_hover && item.enabled && m_itemSkin) m_itemSkin->Draw(p, r, 0);
        if (m_iconSkin && (item.icon >= 0 || item.checked)) {
            QRect icon(r.left() + (m_iconBarWidth - m_iconSize.width()) / 2, r.top() + (r.height() - m_iconSize.height()) / 2,
                       m_iconSize.width(), m_iconSize.height());
            // A checked item without an icon of its own gets state 0 of the icon skin.
            m_iconSkin->Draw(p, icon, item.icon >= 0 ? item.icon : 0);
        }
        p.setFont(MakeFont(item.font));
        p.setPen(item.enabled ? m_colorText : item.colorTextDisable);
        p.drawText(r.adjusted(m_iconBarWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
    }
}

void SMenuEx::mouseMoveEvent(QMouseEvent* e) { SetHover(ItemAt(e->position().toPoint())); }

void SMenuEx::SetHover(int index) {
    if (index == m_hover) return;
    m_hover = index;
    update();
    // The child number announced is the index in m_items, separators included. Losing the hover
    // (-1) repaints but announces nothing.
    if (index >= 0 && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

int SMenuEx::NextChoosable(int from, bool down) const {
    const int count = static_cast<int>(m_items.size());
    for (int step = 1; step <= count; ++step) {
        // Adding 2 * count keeps the sum positive for the remainder. With 5 items, Down from 4
        // gives (4 + 1 + 10) % 5 = 0; Up with no hover starts at 5 and gives (5 - 1 + 10) % 5 = 4.
        // The last step comes back to the start, so a lone choosable item finds itself.
        int i = ((from < 0 ? (down ? -1 : count) : from) + (down ? step : -step) + 2 * count) % count;
        if (!m_items[static_cast<size_t>(i)].separator && m_items[static_cast<size_t>(i)].enabled) return i;
    }
    return -1;
}

void SMenuEx::ChooseItem(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    const Item& item = m_items[static_cast<size_t>(index)];
    if (!item.separator && item.enabled) EndMenu(item.id);
}

void SMenuEx::leaveEvent(QEvent*) {
    m_hover = -1;
    update();
}

// A release outside dismisses the menu; one on a separator, a disabled item or the margin leaves
// it open.
void SMenuEx::mouseReleaseEvent(QMouseEvent* e) {
    if (!rect().contains(e->position().toPoint())) return EndMenu(0);
    int i = ItemAt(e->position().toPoint());
    if (i >= 0 && !m_items[i].separator && m_items[i].enabled) EndMenu(m_items[i].id);
}

void SMenuEx::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return EndMenu(0);
    if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) return SetHover(NextChoosable(m_hover, e->key() == Qt::Key_Down));
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) return ChooseItem(m_hover);
    QWidget::keyPressEvent(e);
}

void SMenuEx::hideEvent(QHideEvent*) {
    // A click outside closes a popup: the menu was dismissed.
    if (m_loop) m_loop->exit(m_result);
}

}  // namespace soui
