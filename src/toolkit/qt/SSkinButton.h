#pragma once
// "button" skin: a plain colour per state with an optional border colour.
// Attributes: colorUp, colorHover, colorDown (pushed), colorPush (alias of
// colorDown), colorDisable, colorBorder, colorHoverBorder.
#include <QColor>

#include "toolkit/qt/ISkinObj.h"

namespace soui {

class SSkinButton : public ISkinObj {
public:
    bool SetAttribute(const std::string& name, const std::string& value) override;
    void Draw(QPainter& painter, const QRect& rect, int state, int alpha = 255) const override;
    int GetStates() const override { return 4; }
    const char* GetKind() const override { return "button"; }

private:
    QColor m_colors[4] = {QColor(0xee, 0xee, 0xee), QColor(0xdd, 0xdd, 0xdd), QColor(0xcc, 0xcc, 0xcc),
                          QColor(0xf4, 0xf4, 0xf4)};
    QColor m_border;
    QColor m_hoverBorder;
};

}  // namespace soui
