#pragma once
// "imageMask": a picture ("skin") cut out by one channel of a mask image
// ("mask" = image name, optionally ending in ".a", ".b", ".g" or ".r"; blue
// by default), stretched over the window, with an optional badge
// ("state_skin", shown when "is_show_state" is true) in the bottom-right 10 x 10.
// The attributes work in either order: a skin named before the mask is
// composited as soon as the mask loads.
#include <QImage>

#include "toolkit/qt/SImageWnd.h"

namespace soui {

class SImageMaskWnd : public SImageWnd {
    SOUI_CLASS_NAME(SImageMaskWnd, SImageWnd, "imageMask")
public:
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    const QImage& GetCompositedBitmap() const { return m_bmpComposite; }
    int GetMaskChannel() const { return m_iMaskChannel; }
    bool IsShowState() const { return m_bShowState; }

    // Splits a "mask" value into the image name and the channel index
    // (0 blue, 1 green, 2 red, 3 alpha).
    static void ParseMaskName(const std::string& value, std::string& image, int& channel);
    // Applies the mask to a premultiplied bitmap of the mask's size: a pixel
    // that is opaque, or whose mask value m is 0, becomes colour * m / 256 with
    // alpha m; any other pixel stays as it is.
    static void ApplyMask(QImage& bitmap, const QImage& mask, int channel);

protected:
    void OnPaintBackground(QPainter& painter) override;
    bool LoadMask(const std::string& value);
    void Composite(const std::string& skinName);

    QImage m_imgMask;
    int m_iMaskChannel = 0;
    QImage m_bmpComposite;
    std::string m_strSkinPending;
    ISkinObjPtr m_pSkinState;
    bool m_bShowState = false;
};

}  // namespace soui
