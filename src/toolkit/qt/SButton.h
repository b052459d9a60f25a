#pragma once
// "button": a skinned button with a centred text; a click fires the command event.
#include "toolkit/qt/SWindow.h"

namespace soui {

class SButton : public SWindow {
    SOUI_CLASS_NAME(SButton, SWindow, "button")
public:
    SButton() { m_bClickable = true; m_nTextMode = 0x1 | 0x4 | 0x20; }

protected:
    void OnClick() override { FireCommand(); }
};

}  // namespace soui
