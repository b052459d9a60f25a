/*
 * Supplies the vertical image layout for SSkinScrollbar's drawing; the state plays no role in
 * choosing a part's rectangle.
 */
#include "toolkit/qt/SSkinVScrollbar.h"

#include "toolkit/core/SkinGeometry.h"
#include "toolkit/qt/QtConvert.h"

namespace soui {

QRect SSkinVScrollbar::GetPartRect(int part, int, bool vertical) const {
    return ToQRect(VScrollbarPartRect({m_image.width(), m_image.height()}, m_nStates, part, vertical));
}

int SSkinVScrollbar::GetIdealSize() const {
    return VScrollbarWidth({m_image.width(), m_image.height()}, m_nStates);
}

}  // namespace soui
