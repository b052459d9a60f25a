#pragma once
// "progress": a bar from "bkgndSkin" and "posSkin" with "min", "max",
// "value"; "showPercent" 1 writes the percentage over it; "vertical" 1 fills upward.
#include "toolkit/qt/SWindow.h"

namespace soui {

class SProgress : public SWindow {
    SOUI_CLASS_NAME(SProgress, SWindow, "progress")
public:
    SProgress() { m_nTextMode = 0x1 | 0x4 | 0x20; }
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    void SetValue(int value);
    int GetValue() const { return m_nValue; }
    void SetRange(int min, int max);
    void GetRange(int* min, int* max) const;
    QSize GetDesiredSize(int widthHint = -1) override;

protected:
    void OnPaintBackground(QPainter& painter) override;
    void OnPaintContent(QPainter& painter) override;

    ISkinObjPtr m_pSkinBg;
    ISkinObjPtr m_pSkinPos;
    int m_nMin = 0, m_nMax = 100, m_nValue = 0;
    bool m_bShowPercent = false;
    bool m_bVertical = false;
};

}  // namespace soui
