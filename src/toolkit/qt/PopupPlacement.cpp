/*
 * Computes popup positions by plain arithmetic on screen coordinates, and ties a popup's native
 * window to its owner's.
 */
#include "toolkit/qt/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace soui {

QPoint PlacePopup(QPoint at, const QSize& size, const QRect& area, QPoint flipTo) {
    if (area.isEmpty()) return at;
    const int right = area.right() + 1, bottom = area.bottom() + 1;
    // With a right edge of 1920, a popup 200 wide at x 1800 would end at 2000, so it flips to
    // 1600.
    if (at.x() + size.width() > right && flipTo.x() - size.width() >= area.left()) at.setX(flipTo.x() - size.width());
    if (at.y() + size.height() > bottom && flipTo.y() - size.height() >= area.top()) at.setY(flipTo.y() - size.height());
    // The outer max wins, so an oversized popup keeps its left edge visible.
    at.setX(std::max(area.left(), std::min(at.x(), right - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), bottom - size.height())));
    return at;
}

void AnchorToOwner(QWidget* popup, QWidget* owner) {
    if (!popup || !owner || !owner->window()->windowHandle()) return;
    // winId() forces the native window into being; before that windowHandle() may be null.
    popup->winId();
    if (QWindow* handle = popup->windowHandle()) handle->setTransientParent(owner->window()->windowHandle());
}

QRect ScreenAreaAt(const QPoint& pt) {
    QScreen* screen = QGuiApplication::screenAt(pt);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace soui
