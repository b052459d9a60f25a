#pragma once
// "radio": a radio button; the radios of one parent form a group. Its skin is
// the check mark (states normal, hover, pushed, disabled, then the same four
// checked when the skin has eight), drawn at the left ("iconAlign",
// "iconValign"); the text follows it. "checked" 1 checks it.
#include "toolkit/qt/SWindow.h"

namespace soui {

class SRadioBox : public SWindow {
    SOUI_CLASS_NAME(SRadioBox, SWindow, "radio")
public:
    SRadioBox();
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    // Checking one radio unchecks the others of its group first.
    void SetCheck(bool checked) override;
    QSize GetDesiredSize(int widthHint = -1) override;

protected:
    void OnClick() override;
    // The arrow keys move the focus to the previous or next radio of the group.
    void keyPressEvent(QKeyEvent* e) override;
    void OnPaintBackground(QPainter& painter) override;
    void OnPaintContent(QPainter& painter) override;
    virtual QRect GetRadioTextRect() const;
    QRect GetCheckRect() const;

    ISkinObjPtr m_pFocusSkin;
    int m_nIconAlign = 0;   // 0 left, 1 center, 2 right
    int m_nIconValign = 1;  // 0 top, 1 middle, 2 bottom
};

}  // namespace soui
