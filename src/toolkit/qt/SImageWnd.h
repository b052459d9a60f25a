#pragma once
// "img": a picture from a skin ("skin", drawn at state "iconIndex", default 0)
// or an image set by code (SetImage), stretched over the client area.
#include "toolkit/core/IBitmap.h"
#include "toolkit/qt/SWindow.h"

namespace soui {

class SImageWnd : public SWindow {
    SOUI_CLASS_NAME(SImageWnd, SWindow, "img")
public:
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    // The picture shown instead of the skin; null goes back to the skin.
    void SetImage(IBitmapPtr image);
    IBitmapPtr GetImage() const { return m_pImg; }
    QSize GetDesiredSize(int widthHint = -1) override;

protected:
    void OnPaintBackground(QPainter& painter) override;
    IBitmapPtr m_pImg;
    int m_nIconIndex = 0;
};

}  // namespace soui
