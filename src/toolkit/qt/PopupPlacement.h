#pragma once
// Where a popup (menu, tooltip, drop-down list) goes so that it stays on the
// screen: at the anchor when it fits, else flipped to the other side of the
// anchor (left of it, above it), and finally pushed inside the area.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace soui {

// `flipTo` is where the popup's far corner goes when it flips (the anchor for
// a menu; the top of the anchoring control for a drop-down). An empty `area`
// leaves `at` as it is.
QPoint PlacePopup(QPoint at, const QSize& size, const QRect& area, QPoint flipTo);
inline QPoint PlacePopup(QPoint at, const QSize& size, const QRect& area) { return PlacePopup(at, size, area, at); }
// The available area of the screen that holds `pt` (the primary screen's when none does).
QRect ScreenAreaAt(const QPoint& pt);

}  // namespace soui
