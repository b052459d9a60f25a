#pragma once
// "imgbtn": a button drawn from its skin's states (normal, hover, pushed,
// disabled); a click fires the command event.
#include "toolkit/qt/SWindow.h"

namespace soui {

class SImageButton : public SWindow {
    SOUI_CLASS_NAME(SImageButton, SWindow, "imgbtn")
public:
    SImageButton() { m_bClickable = true; m_nTextMode = 0x1 | 0x4 | 0x20; }

protected:
    void OnClick() override { FireCommand(); }
};

}  // namespace soui
