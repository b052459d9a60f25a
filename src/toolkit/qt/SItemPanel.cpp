#include "toolkit/qt/SItemPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/SPanelView.h"

namespace soui {

SItemPanel::SItemPanel(SPanelView* view) : SWindow(view), m_pView(view) { m_bClickable = true; }

bool SItemPanel::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    if (name == "colorHover") m_colorHover = ToQColor(value);
    else if (name == "colorSelected") m_colorSelected = ToQColor(value);
    else if (name == "itemHeight" || name == "itemWidth" || name == "defHeight") return true;  // the view reads these
    else if (name == "trackMouseEvent") return true;  // items always track the mouse for their hover colour
    else return SWindow::SetAttribute(name, value, loading);
    return true;
}

void SItemPanel::SetSelected(bool selected) {
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    update();
}

void SItemPanel::OnClick() {
    QPointer<SItemPanel> guard(this);
    if (m_pView) m_pView->OnItemClick(this);
    if (!guard) return;
    EventArgsPtr evt(new EventItemPanelClick(this));
    FireEvent(*evt.get());
}

void SItemPanel::OnPaintBackground(QPainter& painter) {
    SWindow::OnPaintBackground(painter);
    QColor c = m_bSelected && m_colorSelected.isValid() ? m_colorSelected
               : (m_dwState & WndState_Hover) && m_colorHover.isValid() ? m_colorHover : QColor();
    if (c.isValid()) painter.fillRect(rect(), c);
}

}  // namespace soui
