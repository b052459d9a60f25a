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
    bool m_bPressed = false;  // a press that has not become a move yet
    bool m_bMoving = false;   // the window follows the mouse itself
};

}  // namespace soui
