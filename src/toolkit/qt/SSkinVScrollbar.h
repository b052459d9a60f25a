#pragma once
// "vscrollbar": the program's vertical scrollbar skin. One picture per state
// column; its upper half is the thumb, its lower half the rail; arrows, corner
// and gripper are not drawn, and a horizontal bar draws nothing.
#include "toolkit/qt/SSkinScrollbar.h"

namespace soui {

class SSkinVScrollbar : public SSkinScrollbar {
public:
    const char* GetKind() const override { return "vscrollbar"; }
    QRect GetPartRect(int part, int state, bool vertical) const override;
    int GetIdealSize() const override;
};

}  // namespace soui
