/*
 * Draws a popup menu from an XML node and runs it like a blocking call. The constructor reads
 * items and measures, and fixes the window size; TrackPopupMenu places and shows the window, then
 * waits in a nested event loop. A click or Escape stores a result through EndMenu and hides the
 * window, and hideEvent is what ends the loop. Painting, hover and clicks all take their geometry
 * from ItemRect.
 */
#include "app/CTrayMenu.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <pugixml.hpp>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/SApplication.h"

namespace {

// Serves both measuring and painting; with two different fonts the computed width would not fit
// the drawn text.
QFont MenuFont() {
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    return font;
}

}  // namespace

CTrayMenu::CTrayMenu(const pugi::xml_node& menuRoot, QWidget* owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is down and hover would not work.
    setMouseTracking(true);
    soui::SApplication* app = soui::SApplication::getSingletonPtr();
    if (app) {
        m_pFrameSkin = app->GetSkin(menuRoot.attribute("frameSkin").value());
        m_pItemSkin = app->GetSkin(menuRoot.attribute("itemSkin").value());
    }
    soui::CRect margin;
    if (soui::ParseRect4(menuRoot.attribute("margin").value(), margin))
        m_margin = QMargins(margin.left, margin.top, margin.right, margin.bottom);
    // At least one pixel, so that each item keeps a row that can be hit.
    m_nItemHeight = std::max(1, menuRoot.attribute("itemHeight").as_int(30));
    m_nIconBarWidth = std::max(0, menuRoot.attribute("iconBarWidth").as_int(30));
    const int minWidth = menuRoot.attribute("minWidth").as_int(150);
    // std::clamp below needs an upper bound that is not under the lower one.
    const int maxWidth = std::max(minWidth, menuRoot.attribute("maxWidth").as_int(400));

    QFontMetrics metrics(MenuFont());
    int textWidth = 0;
    for (pugi::xml_node node : menuRoot.children("menuItem")) {
        Item item;
        item.id = node.attribute("id").as_int();
        item.text = QString::fromUtf8(node.text().get());
        item.enabled = node.attribute("enable").as_int(1) != 0;
        textWidth = std::max(textWidth, metrics.horizontalAdvance(item.text));
        m_items.push_back(item);
    }
    // With the defaults, a text of 40 pixels gives 30 + 40 + 20 = 90, raised to 150; one of 400
    // gives 450, cut to 400. The margins are added after that.
    int width = std::clamp(m_nIconBarWidth + textWidth + 20, minWidth, maxWidth) + m_margin.left() + m_margin.right();
    int height = static_cast<int>(m_items.size()) * m_nItemHeight + m_margin.top() + m_margin.bottom();
    resize(width, height);
}

// With a top margin of 2 and rows of 30, item 1 starts at y = 32.
QRect CTrayMenu::ItemRect(int index) const {
    return QRect(m_margin.left(), m_margin.top() + index * m_nItemHeight, width() - m_margin.left() - m_margin.right(),
                 m_nItemHeight);
}

// A disabled item counts as no item, so it is neither highlighted nor chosen.
int CTrayMenu::ItemAt(const QPoint& pt) const {
    for (int i = 0; i < ItemCount(); ++i)
        if (ItemRect(i).contains(pt) && m_items[static_cast<size_t>(i)].enabled) return i;
    return -1;
}

int CTrayMenu::TrackPopupMenu(const QPoint& at) {
    QPoint pos = at;
    if (QScreen* screen = QGuiApplication::screenAt(at) ? QGuiApplication::screenAt(at) : QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        // Flips to the other side of the pointer near an edge: at x = 1900, with a width of 160
        // and a right edge of 1919, the menu moves to 1740. It does not go past the left or top
        // edge of the area.
        if (pos.x() + width() > area.right()) pos.setX(std::max(area.left(), pos.x() - width()));
        if (pos.y() + height() > area.bottom()) pos.setY(std::max(area.top(), pos.y() - height()));
    }
    move(pos);
    // Reset before the loop, so a menu closed without a choice returns 0.
    m_nResult = 0;
    show();
    QEventLoop loop;
    m_pLoop = &loop;
    // The caller waits here while events, including those of other windows, go on being handled.
    loop.exec();
    // The loop lives on this stack frame, so a later hideEvent must not find it.
    m_pLoop = nullptr;
    return m_nResult;
}

void CTrayMenu::EndMenu(int id) {
    // Stored before hide, because hiding lets TrackPopupMenu go on and return the result.
    m_nResult = id;
    hide();  // ends the loop
}

void CTrayMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A missing skin is no error: the frame falls back to a plain dark fill, and a hovered item is
    // then marked by its text colour alone.
    if (m_pFrameSkin) m_pFrameSkin->Draw(painter, rect(), 0);
    else painter.fillRect(rect(), QColor(0x23, 0x23, 0x24));
    painter.setFont(MenuFont());
    for (int i = 0; i < ItemCount(); ++i) {
        QRect r = ItemRect(i);
        const Item& item = m_items[static_cast<size_t>(i)];
        if (i == m_nHover && m_pItemSkin) m_pItemSkin->Draw(painter, r, 0);
        painter.setPen(!item.enabled ? QColor(0xc0, 0xc0, 0xc0) : i == m_nHover ? Qt::white : QColor(0x38, 0x38, 0x38));
        painter.drawText(r.adjusted(m_nIconBarWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, item.text);
    }
}

void CTrayMenu::mouseMoveEvent(QMouseEvent* e) {
    int hover = ItemAt(e->position().toPoint());
    if (hover != m_nHover) {
        // Repaints only when the item under the pointer changes, not on each move.
        m_nHover = hover;
        update();
    }
}

void CTrayMenu::leaveEvent(QEvent*) {
    m_nHover = -1;
    update();
}

void CTrayMenu::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    int index = ItemAt(e->position().toPoint());
    // A release on a margin or a disabled item gives -1 and leaves the menu open.
    if (index >= 0) EndMenu(m_items[static_cast<size_t>(index)].id);
}

void CTrayMenu::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) EndMenu(0);
    else QWidget::keyPressEvent(e);
}

void CTrayMenu::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Each way of closing passes through here, including Qt closing the popup on a click outside.
    // The pointer is null when no TrackPopupMenu is waiting.
    if (m_pLoop) m_pLoop->quit();
}
