/*
 * Shows either a bitmap or one state of a skin, stretched over the client area. The bitmap takes
 * precedence and also sets the desired size; without it both painting and sizing fall back on what
 * SWindow holds or computes.
 */
#include "toolkit/qt/SImageWnd.h"

#include <QPainter>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SQtBitmap.h"

namespace soui {

bool SImageWnd::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    if (name == "iconIndex") {
        ParseInt(value, m_nIconIndex);
        if (!loading) update();
        return true;
    }
    if (name == "src") {
        SetImage(SQtBitmap::FromImage(SApplication::LoadImage(value)));
        return true;
    }
    return SWindow::SetAttribute(name, value, loading);
}

void SImageWnd::SetImage(IBitmapPtr image) {
    m_pImg = std::move(image);
    update();
}

QSize SImageWnd::GetDesiredSize(int widthHint) {
    if (m_pImg) return QSize(m_pImg->Width(), m_pImg->Height());
    return SWindow::GetDesiredSize(widthHint);
}

void SImageWnd::OnPaintBackground(QPainter& painter) {
    if (m_colorBkgnd.isValid()) painter.fillRect(rect(), m_colorBkgnd);
    // The cast fails for a null picture and for an IBitmap of another type alike, and the skin is
    // then drawn at m_nIconIndex.
    if (auto* bmp = dynamic_cast<SQtBitmap*>(m_pImg.get())) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(GetClientRect(), bmp->Image());
    } else if (m_pBgSkin) {
        m_pBgSkin->Draw(painter, GetClientRect(), m_nIconIndex);
    }
}

}  // namespace soui
