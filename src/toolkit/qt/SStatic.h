#pragma once
// "text": a text with colour, font, alignment, ellipsis ("dotted") and
// multiple lines with a line gap ("multiLines", "lineInterval").
#include "toolkit/qt/SWindow.h"

namespace soui {

class SStatic : public SWindow {
    SOUI_CLASS_NAME(SStatic, SWindow, "text")
};

}  // namespace soui
