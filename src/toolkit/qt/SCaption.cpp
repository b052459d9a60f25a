#include "toolkit/qt/SCaption.h"

#include <QMouseEvent>

#include "toolkit/qt/SHostWnd.h"

namespace soui {

void SCaption::mousePressEvent(QMouseEvent* e) {
    SWindow::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        if (SHostWnd* host = GetHostWnd()) host->BeginDrag(e->globalPosition().toPoint());
}

void SCaption::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton)
        if (SHostWnd* host = GetHostWnd()) host->DragTo(e->globalPosition().toPoint());
    SWindow::mouseMoveEvent(e);
}

void SCaption::mouseReleaseEvent(QMouseEvent* e) {
    if (SHostWnd* host = GetHostWnd()) host->EndDrag();
    SWindow::mouseReleaseEvent(e);
}

void SCaption::mouseDoubleClickEvent(QMouseEvent* e) {
    SWindow::mouseDoubleClickEvent(e);
    // A double-click on the caption maximises and restores, as a title bar does.
    if (e->button() == Qt::LeftButton)
        if (SHostWnd* host = GetHostWnd(); host && host->CanZoom()) host->ToggleZoom();
}

}  // namespace soui
