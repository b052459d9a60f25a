/*
 * Draws a progress bar in two passes: the background pass paints the colour, the base skin and the
 * filled part, and the content pass writes the percentage over them. Both work from the same value
 * and range, and SetValue is where the value is clamped and the repaint requested.
 */
#include "toolkit/qt/SProgress.h"

#include <QAccessible>
#include <QPainter>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/SApplication.h"

namespace soui {

// A value is clamped to the range known at that moment, so min and max have to come first: max 200
// then value 150 gives 150, while the reverse order gives 100.
bool SProgress::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    SApplication* app = SApplication::getSingletonPtr();
    int n = 0;
    if (name == "bkgndSkin") m_pSkinBg = app ? app->GetSkin(value) : nullptr;
    else if (name == "posSkin") m_pSkinPos = app ? app->GetSkin(value) : nullptr;
    else if (name == "min") { if (ParseInt(value, n)) m_nMin = n; }
    else if (name == "max") { if (ParseInt(value, n)) m_nMax = n; }
    else if (name == "value") { if (ParseInt(value, n)) SetValue(n); }
    else if (name == "showPercent") m_bShowPercent = ParseBool(value);
    else if (name == "vertical") m_bVertical = ParseBool(value);
    else return SWindow::SetAttribute(name, value, loading);
    if (!loading) update();
    return true;
}

void SProgress::SetValue(int value) {
    const int old = m_nValue;
    // std::clamp needs its lower bound first, hence the min and max for a reversed range.
    m_nValue = std::clamp(value, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
    update();
    if (old != m_nValue && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_nValue);
        QAccessible::updateAccessibility(&event);
    }
}

void SProgress::SetRange(int min, int max) {
    m_nMin = min;
    m_nMax = max;
    // Clamps the old value again: 80 becomes 50 when the range shrinks to 0..50.
    SetValue(m_nValue);
}

void SProgress::GetRange(int* min, int* max) const {
    if (min) *min = m_nMin;
    if (max) *max = m_nMax;
}

QSize SProgress::GetDesiredSize(int) {
    QSize s = m_pSkinBg ? m_pSkinBg->GetSkinSize() : QSize(100, 10);
    return s;
}

void SProgress::OnPaintBackground(QPainter& painter) {
    if (m_colorBkgnd.isValid()) painter.fillRect(rect(), m_colorBkgnd);
    QRect client = GetClientRect();
    if (m_pSkinBg) m_pSkinBg->Draw(painter, client, 0);
    int span = m_nMax - m_nMin;
    if (span <= 0 || !m_pSkinPos) return;
    double ratio = double(m_nValue - m_nMin) / span;
    QRect bar = client;
    // QRect::bottom() is the last row inside, so the +1 makes a ratio of 0.25 over 100 rows fill
    // exactly 25.
    if (m_bVertical) bar.setTop(client.bottom() + 1 - int(client.height() * ratio));
    else bar.setWidth(int(client.width() * ratio));
    if (!bar.isEmpty()) m_pSkinPos->Draw(painter, bar, 0);
}

void SProgress::OnPaintContent(QPainter& painter) {
    if (!m_bShowPercent) return;
    int span = m_nMax - m_nMin;
    int pct = span > 0 ? (m_nValue - m_nMin) * 100 / span : 0;
    DrawText(painter, GetClientRect(), QString::number(pct) + QLatin1Char('%'));
}

}  // namespace soui
