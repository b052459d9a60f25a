/*
 * A radio button that keeps its group exclusive by walking the children of its parent, with no
 * separate group object. Clicks and the "checked" attribute both go through SetCheck, which clears
 * the siblings before marking this one. Arrow keys move only the focus and leave the choice to a
 * click. Painting reads the state bits and the skin's size to place the mark and the text beside
 * it.
 */
#include "toolkit/qt/SRadioBox.h"

#include <QKeyEvent>
#include <QPainter>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/SApplication.h"

namespace soui {

SRadioBox::SRadioBox() {
    m_bClickable = true;
    m_nTextMode = 0x0 | 0x4 | 0x20;
}

bool SRadioBox::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    if (name == "checked") {
        SetCheck(ParseBool(value));
        return true;
    }
    if (name == "focusSkin") {
        SApplication* app = SApplication::getSingletonPtr();
        m_pFocusSkin = app ? app->GetSkin(value) : nullptr;
        return true;
    }
    if (name == "iconAlign") {
        std::string v = ToLower(value);
        m_nIconAlign = v == "center" ? 1 : v == "right" ? 2 : 0;
        return true;
    }
    if (name == "iconValign") {
        std::string v = ToLower(value);
        m_nIconValign = v == "top" ? 0 : v == "bottom" ? 2 : 1;
        return true;
    }
    return SWindow::SetAttribute(name, value, loading);
}

void SRadioBox::SetCheck(bool checked) {
    // Ends early when nothing changes. The sibling calls below pass false, which skips the loop,
    // so they cannot recurse back here.
    if (checked == IsChecked()) return;
    if (checked)
        if (SWindow* parent = GetParentWnd())
            for (SWindow* sibling : parent->GetChildWindows())
                if (sibling != this && sibling->IsClass("radio") && sibling->IsChecked()) sibling->SetCheck(false);
    SWindow::SetCheck(checked);
}

void SRadioBox::OnClick() {
    // A click on a checked radio leaves it checked; only checking a sibling or calling
    // SetCheck(false) clears it.
    if (!IsChecked()) SetCheck(true);
}

void SRadioBox::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    SWindow* parent = GetParentWnd();
    // The keypad modifier is let through because it can accompany arrow keys; with Ctrl, Shift or
    // Alt held the key goes to the base class.
    if (!(back || forward) || !parent || e->modifiers() & ~Qt::KeypadModifier) return SWindow::keyPressEvent(e);
    // Accepted before the neighbour is looked up, so an arrow at either end of the group is
    // consumed and does not wrap round.
    e->accept();
    std::vector<SWindow*> group;
    for (SWindow* w : parent->GetChildWindows())
        if (w->IsClass("radio") && !w->isHidden() && w->isEnabled()) group.push_back(w);
    auto at = std::find(group.begin(), group.end(), this);
    if (at == group.end()) return;
    if (back && at != group.begin()) (*(at - 1))->setFocus(Qt::ShortcutFocusReason);
    if (forward && at + 1 != group.end()) (*(at + 1))->setFocus(Qt::ShortcutFocusReason);
}

QRect SRadioBox::GetCheckRect() const {
    if (!m_pBgSkin) return {};
    QSize sz = m_pBgSkin->GetSkinSize();
    QRect client = GetClientRect();
    // For a 16 pixel mark in a client area from 0 to 100, center gives x 42 and right gives 84;
    // the +1 is there because QRect::right() is the last column inside.
    int x = m_nIconAlign == 1 ? client.left() + (client.width() - sz.width()) / 2
            : m_nIconAlign == 2 ? client.right() + 1 - sz.width() : client.left();
    int y = m_nIconValign == 0 ? client.top()
            : m_nIconValign == 2 ? client.bottom() + 1 - sz.height()
                                 : client.top() + (client.height() - sz.height()) / 2;
    return QRect(QPoint(x, y), sz);
}

QRect SRadioBox::GetRadioTextRect() const {
    QRect r = GetClientRect();
    if (m_pBgSkin) r.setLeft(r.left() + m_pBgSkin->GetSkinSize().width() + 4);
    return r;
}

QSize SRadioBox::GetDesiredSize(int widthHint) {
    QSize text = MeasureText(m_strText, widthHint);
    QSize check = m_pBgSkin ? m_pBgSkin->GetSkinSize() : QSize();
    // Text no wider than 1 pixel counts as absent and adds no gap: a 16 pixel mark with 50 pixel
    // text needs 70, without text 16.
    return QSize(check.width() + (text.width() > 1 ? text.width() + 4 : 0), std::max(check.height(), text.height()));
}

void SRadioBox::OnPaintBackground(QPainter& painter) {
    if (m_colorBkgnd.isValid()) painter.fillRect(rect(), m_colorBkgnd);
    if (!m_pBgSkin) return;
    int state = IsDisabled(true) ? 3 : (m_dwState & WndState_PushDown) ? 2 : (m_dwState & WndState_Hover) ? 1 : 0;
    // With eight states a checked, hovered radio uses 1 + 4 = 5. With fewer, checked borrows the
    // pushed picture 2 for normal and hover, while disabled stays 3.
    if (IsChecked() && m_pBgSkin->GetStates() >= 8) state += 4;
    else if (IsChecked() && state < 2) state = 2;
    m_pBgSkin->Draw(painter, GetCheckRect(), state);
}

void SRadioBox::OnPaintContent(QPainter& painter) {
    if (!m_strText.isEmpty()) DrawText(painter, GetRadioTextRect(), m_strText);
    if (m_pFocusSkin && hasFocus()) m_pFocusSkin->Draw(painter, GetRadioTextRect(), 0);
}

}  // namespace soui
