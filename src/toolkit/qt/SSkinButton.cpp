/*
 * Paints a flat rectangle in the colour of its state, with an optional border, and leaves the
 * painter's settings as they were.
 */
#include "toolkit/qt/SSkinButton.h"

#include "toolkit/qt/QtConvert.h"

namespace soui {

bool SSkinButton::SetAttribute(const std::string& name, const std::string& value) {
    QColor c = ToQColor(value);
    if (name == "colorUp") m_colors[0] = c;
    else if (name == "colorHover") m_colors[1] = c;
    else if (name == "colorDown" || name == "colorPush") m_colors[2] = c;
    else if (name == "colorDisable") m_colors[3] = c;
    else if (name == "colorBorder") m_border = c;
    else if (name == "colorHoverBorder") m_hoverBorder = c;
    else return ISkinObj::SetAttribute(name, value);
    return true;
}

void SSkinButton::Draw(QPainter& painter, const QRect& rect, int state, int alpha) const {
    // Unknown states fall back to normal, which keeps the array index in range.
    if (state < 0 || state > 3) state = 0;
    painter.save();
    // Multiplies with the opacity already set: alpha 51 on 0.5 gives 0.1.
    painter.setOpacity(painter.opacity() * alpha / 255.0);
    painter.fillRect(rect, m_colors[state]);
    QColor border = state == 1 && m_hoverBorder.isValid() ? m_hoverBorder : m_border;
    if (border.isValid()) {
        painter.setPen(border);
        // A one pixel outline reaches one pixel past the rectangle's size, hence the shrink.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

}  // namespace soui
