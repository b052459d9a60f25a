/*
 * Draws one scrollbar part at a time from a single image: GetPartRect picks the source rectangle,
 * and DrawPart stretches it over the target with the inherited margins. SSkinVScrollbar overrides
 * GetPartRect, so DrawPart takes on its image layout without change.
 */
#include "toolkit/qt/SSkinScrollbar.h"

#include "toolkit/core/AttrParse.h"
#include "toolkit/core/SkinGeometry.h"
#include "toolkit/qt/QtConvert.h"

namespace soui {

bool SSkinScrollbar::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "hasGripper") return m_bHasGripper = ParseBool(value), true;
    if (name == "hasInactive") return m_bHasInactive = ParseBool(value), true;
    return SSkinImgList::SetAttribute(name, value);
}

QRect SSkinScrollbar::GetPartRect(int part, int state, bool) const {
    return ToQRect(ScrollbarPartRect({m_image.width(), m_image.height()}, m_nStates, part, state));
}

// A state count below 1 is taken as 1, which avoids a division by zero.
int SSkinScrollbar::GetIdealSize() const { return m_image.width() / (m_nStates < 1 ? 1 : m_nStates); }

void SSkinScrollbar::DrawPart(QPainter& painter, const QRect& rect, int part, int state, bool vertical,
                              int alpha) const {
    QRect src = GetPartRect(part, state, vertical);
    if (src.isEmpty() || rect.isEmpty() || m_image.isNull()) return;
    painter.save();
    // Multiplied into the opacity already set, so fades combine: 0.5 with an alpha of 51 gives
    // 0.1.
    painter.setOpacity(painter.opacity() * alpha / 255.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& p : NineSlice(ToCRect(src), ToCRect(rect), m_margins))
        painter.drawImage(ToQRect(p.dst), m_image, ToQRect(p.src));
    painter.restore();
}

}  // namespace soui
