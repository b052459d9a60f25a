#include "toolkit/qt/SItemPanel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/SPanelView.h"

namespace soui {

// Parented only once it is a whole item window: the accessibility bus asks
// for a window's interface when it gets its parent, and a window still under
// construction would be taken for a plain widget.
SItemPanel::SItemPanel(SPanelView* view) : m_pView(view) {
    setParent(view);
    m_bClickable = true;
}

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
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

SWindow* SItemPanel::FindSwitch() const {
    for (SWindow* w : findChildren<SWindow*>())
        if (w->AccessibleRole() == "checkbox" && w->IsVisible(true) && w != this) return w;
    return nullptr;
}

void SItemPanel::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
    if (plain && m_pView &&
        (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
         key == Qt::Key_Home || key == Qt::Key_End)) {
        e->accept();
        m_pView->FocusItem(m_pView->NeighbourIndex(m_nIndex, key));
        return;
    }
    if (plain && key == Qt::Key_Space) {
        e->accept();
        if (SWindow* toggle = FindSwitch()) toggle->PerformClick();  // may rebuild the view
        else PerformClick();
        return;
    }
    SWindow::keyPressEvent(e);
}

void SItemPanel::focusInEvent(QFocusEvent* e) {
    if (m_pView) m_pView->SetFocusIndex(m_nIndex);
    SWindow::focusInEvent(e);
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
