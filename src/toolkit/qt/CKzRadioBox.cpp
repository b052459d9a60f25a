/*
 * Paints a radio button in layers, background colour, background skin, then icon, and takes its
 * size from the background skin when there is one. Attributes fill the icon and offset fields that
 * painting and the text rectangle later read.
 */
#include "toolkit/qt/CKzRadioBox.h"

#include <QPainter>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/SApplication.h"

namespace soui {

bool CKzRadioBox::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    if (name == "iconSkin") {
        SApplication* app = SApplication::getSingletonPtr();
        m_pIconSkin = app ? app->GetSkin(value) : nullptr;
    } else if (name == "iconPos") {
        std::vector<int> v;
        // A list that does not parse or has not exactly two numbers leaves the old position, yet
        // the attribute still counts as handled.
        if (ParseIntList(value, v) && v.size() == 2) m_ptIcon = QPoint(v[0], v[1]);
    } else if (name == "textOffset") {
        ParseInt(value, m_nTextOffset);
    } else {
        return SRadioBox::SetAttribute(name, value, loading);
    }
    if (!loading) update();
    return true;
}

QSize CKzRadioBox::GetDesiredSize(int widthHint) {
    if (m_pBgSkin) return m_pBgSkin->GetSkinSize();
    return SRadioBox::GetDesiredSize(widthHint);
}

QRect CKzRadioBox::GetRadioTextRect() const {
    QRect r = GetClientRect();
    r.setLeft(r.left() + m_nTextOffset);
    return r;
}

void CKzRadioBox::OnPaintBackground(QPainter& painter) {
    if (m_colorBkgnd.isValid()) painter.fillRect(rect(), m_colorBkgnd);
    bool down = IsChecked() || (m_dwState & WndState_PushDown);
    QRect client = GetClientRect();
    if (m_pBgSkin) m_pBgSkin->Draw(painter, client, down ? 2 : 0);
    if (m_pIconSkin) {
        // Checked or pushed wins over hover, so a checked button under the mouse keeps icon state
        // 2.
        int state = down ? 2 : (m_dwState & WndState_Hover) ? 1 : 0;
        m_pIconSkin->Draw(painter, QRect(client.topLeft() + m_ptIcon, m_pIconSkin->GetSkinSize()), state);
    }
}

}  // namespace soui
