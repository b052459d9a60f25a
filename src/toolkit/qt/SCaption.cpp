#include "toolkit/qt/SCaption.h"

#include <QApplication>
#include <QMouseEvent>

#include "toolkit/qt/SHostWnd.h"

namespace soui {

void SCaption::mousePressEvent(QMouseEvent* e) {
    SWindow::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) m_pressAt = e->globalPosition().toPoint();
}

void SCaption::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) {
        SHostWnd* host = GetHostWnd();
        QPoint now = e->globalPosition().toPoint();
        // The move starts once the mouse has really moved: handing the pointer to
        // the window manager at the press would swallow a double-click.
        if (host && !m_bMoving && (now - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_bMoving = true;
            host->BeginDrag(m_pressAt);
        }
        if (host && m_bMoving) host->DragTo(now);
    }
    SWindow::mouseMoveEvent(e);
}

void SCaption::mouseReleaseEvent(QMouseEvent* e) {
    m_bMoving = false;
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
