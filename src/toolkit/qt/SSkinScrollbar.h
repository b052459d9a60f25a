#pragma once
// "scrollbar" skin: the parts of a scrollbar from one image (see
// ScrollbarPartRect); "margin" stretches each part as an image frame.
#include "toolkit/qt/SSkinImgList.h"

namespace soui {

class SSkinScrollbar : public SSkinImgList {
public:
    bool SetAttribute(const std::string& name, const std::string& value) override;
    const char* GetKind() const override { return "scrollbar"; }
    // The image rectangle of a part; empty = the part is not drawn.
    virtual QRect GetPartRect(int part, int state, bool vertical) const;
    virtual void DrawPart(QPainter& painter, const QRect& rect, int part, int state, bool vertical,
                          int alpha = 255) const;
    // The bar's natural thickness.
    virtual int GetIdealSize() const;

protected:
    bool m_bHasGripper = false;
    bool m_bHasInactive = false;
};

}  // namespace soui
