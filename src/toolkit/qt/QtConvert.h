#pragma once
// Small conversions between the core's types and Qt's.
#include <QColor>
#include <QRect>
#include <QString>
#include <string>

#include "toolkit/core/Geometry.h"
#include "toolkit/core/SColor.h"

namespace soui {

inline QColor ToQColor(const SColor& c) { return QColor(c.r, c.g, c.b, c.a); }
// An invalid QColor when the text is not a colour.
inline QColor ToQColor(const std::string& text) {
    auto c = ParseColor(text);
    return c ? ToQColor(*c) : QColor();
}
inline QRect ToQRect(const CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline CRect ToCRect(const QRect& r) { return CRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace soui
