#pragma once
// "caption": an area that moves its host window when dragged. The window
// manager carries out the move where it can; the caption's own drag state
// lasts only while the window follows the mouse itself, so a drag whose
// release went to the window manager never blocks the next one.
#include "toolkit/qt/SWindow.h"

namespace soui {

class SCaption : public SWindow {
    SOUI_CLASS_NAME(SCaption, SWindow, "caption")
public:
    SCaption() { m_bClickable = true; }
    // Whether a press is waiting to become a move, or the window follows the mouse.
    bool IsPressed() const { return m_bPressed; }
    bool IsMoving() const { return m_bMoving; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void EndMove();

    QPoint m_pressAt;
    bool m_bPressed = false;
    bool m_bMoving = false;
};

}  // namespace soui
