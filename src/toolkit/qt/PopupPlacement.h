#pragma once
// Where a popup (menu, tooltip, drop-down list) goes so that it stays on the
// screen: at the anchor when it fits, else flipped to the other side of the
// anchor (left of it, above it), and finally pushed inside the area.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace soui {

// `flipTo` is where the popup's far corner goes when it flips (the anchor for
// a menu; the top of the anchoring control for a drop-down). An empty `area`
// leaves `at` as it is.
QPoint PlacePopup(QPoint at, const QSize& size, const QRect& area, QPoint flipTo);
inline QPoint PlacePopup(QPoint at, const QSize& size, const QRect& area) { return PlacePopup(at, size, area, at); }
// The available area of the screen that holds `pt` (the primary screen's when none does).
QRect ScreenAreaAt(const QPoint& pt);
// Makes `popup` (a top-level popup, tooltip or toast) belong to the window of
// `owner`: a Wayland compositor places such a window only relative to its
// parent, at the offset its position has from the parent's; X11 places it
// where it is moved. Call before each show: the role is fixed when it shows.
void AnchorToOwner(QWidget* popup, QWidget* owner);

}  // namespace soui
