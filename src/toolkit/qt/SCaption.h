#pragma once
// "caption": an area that moves its host window when dragged.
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

private:
    QPoint m_pressAt;
    bool m_bMoving = false;
};

}  // namespace soui
