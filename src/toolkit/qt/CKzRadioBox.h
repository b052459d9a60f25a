#pragma once
// "radio2": a radio button whose skin fills the whole button (state 2 when
// checked or pushed, else 0; hovering keeps the background), with an icon
// drawn over it ("iconSkin" at "iconPos" x,y from the client's top-left, at
// the icon's own size: state 2 checked/pushed, 1 hover, else 0) and a text
// whose rectangle starts "textOffset" pixels right of the client's left edge.
#include "toolkit/qt/SRadioBox.h"

namespace soui {

class CKzRadioBox : public SRadioBox {
    SOUI_CLASS_NAME(CKzRadioBox, SRadioBox, "radio2")
public:
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    QSize GetDesiredSize(int widthHint = -1) override;
    QRect GetRadioTextRect() const override;
    QPoint GetIconPos() const { return m_ptIcon; }
    int GetTextOffset() const { return m_nTextOffset; }

protected:
    void OnPaintBackground(QPainter& painter) override;

    ISkinObjPtr m_pIconSkin;
    QPoint m_ptIcon;
    int m_nTextOffset = 0;
};

}  // namespace soui
