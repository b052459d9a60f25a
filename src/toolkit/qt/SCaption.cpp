#include "toolkit/qt/SCaption.h"

#include <QApplication>
#include <QMouseEvent>

#include "toolkit/qt/SHostWnd.h"

namespace soui {

void SCaption::mousePressEvent(QMouseEvent* e) {
    SWindow::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    EndMove();
    m_pressAt = e->globalPosition().toPoint();
    m_bPressed = true;
}

void SCaption::mouseMoveEvent(QMouseEvent* e) {
    SHostWnd* host = GetHostWnd();
    if (host && (e->buttons() & Qt::LeftButton)) {
        QPoint now = e->globalPosition().toPoint();
        // The move starts once the mouse has really moved: handing the pointer to
        // the window manager at the press would swallow a double-click.
        if (m_bPressed && (now - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_bPressed = false;
            m_bMoving = host->BeginDrag(m_pressAt);
        }
        if (m_bMoving) host->DragTo(now);
    } else if (m_bPressed || m_bMoving) {
        // The button went up where we did not see it.
        EndMove();
    }
    SWindow::mouseMoveEvent(e);
}

void SCaption::mouseReleaseEvent(QMouseEvent* e) {
    EndMove();
    SWindow::mouseReleaseEvent(e);
}

void SCaption::leaveEvent(QEvent* e) {
    // A self-move keeps the mouse grabbed; anything else that leaves has ended.
    if (!m_bMoving) m_bPressed = false;
    SWindow::leaveEvent(e);
}

bool SCaption::event(QEvent* e) {
    if (e->type() == QEvent::UngrabMouse) EndMove();
    return SWindow::event(e);
}

void SCaption::EndMove() {
    if (m_bMoving)
        if (SHostWnd* host = GetHostWnd()) host->EndDrag();
    m_bPressed = false;
    m_bMoving = false;
}

void SCaption::mouseDoubleClickEvent(QMouseEvent* e) {
    SWindow::mouseDoubleClickEvent(e);
    // A double-click on the caption maximises and restores, as a title bar does.
    if (e->button() == Qt::LeftButton)
        if (SHostWnd* host = GetHostWnd(); host && host->CanZoom()) host->ToggleZoom();
}

}  // namespace soui
