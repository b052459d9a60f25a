/*
 * Composes a skin and a mask image into one bitmap, then paints that bitmap stretched over the
 * window with an optional badge on top. LoadMask sizes the bitmap to the mask, so a skin can only
 * be composited once a mask has loaded; until then SetAttribute parks its name in
 * m_strSkinPending. Composite redraws the bitmap from nothing and lets ApplyMask cut it out, so
 * painting itself does no mask work.
 */
#include "toolkit/qt/SImageMaskWnd.h"

#include <QPainter>

#include "platform/DebugOutput.h"
#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/SApplication.h"

namespace soui {

void SImageMaskWnd::ParseMaskName(const std::string& value, std::string& image, int& channel) {
    image = value;
    channel = 0;
    // A suffix takes two characters, so a shorter value is all image name and keeps channel 0. For
    // example "face.r" gives "face" and 2, while "face.png" stays whole with channel 0.
    if (value.size() < 2) return;
    std::string tail = value.substr(value.size() - 2);
    int found = tail == ".a" ? 3 : tail == ".b" ? 0 : tail == ".g" ? 1 : tail == ".r" ? 2 : -1;
    if (found < 0) return;
    channel = found;
    image = value.substr(0, value.size() - 2);
}

void SImageMaskWnd::ApplyMask(QImage& bitmap, const QImage& maskIn, int channel) {
    // Premultiplying scales the mask's colour channels by its own alpha, so a half-transparent
    // blue of 200 counts as about 100. It also fixes the 32-bit layout that the QRgb casts rely
    // on.
    QImage mask = maskIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = std::min(bitmap.width(), mask.width()), h = std::min(bitmap.height(), mask.height());
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        const auto* mk = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb m32 = mk[x];
            int m = channel == 0 ? qBlue(m32) : channel == 1 ? qGreen(m32) : channel == 2 ? qRed(m32) : qAlpha(m32);
            QRgb p = px[x];
            // With m = 128 an opaque red of 200 becomes 100 with alpha 128, which is again a valid
            // premultiplied pixel.
            if (qAlpha(p) == 255 || m == 0)
                px[x] = qRgba(qRed(p) * m / 256, qGreen(p) * m / 256, qBlue(p) * m / 256, m);
        }
    }
}

bool SImageMaskWnd::LoadMask(const std::string& value) {
    std::string image;
    int channel = 0;
    ParseMaskName(value, image, channel);
    QImage mask = SApplication::LoadImage(image);
    // A failed load returns before any member changes, so the previous mask and composite stay in
    // use.
    if (mask.isNull()) {
        platform::OutputDebugStringA("imageMask: cannot load mask " + image);
        return false;
    }
    m_imgMask = mask;
    m_iMaskChannel = channel;
    m_bmpComposite = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
    m_bmpComposite.fill(Qt::transparent);
    if (!m_strSkinPending.empty()) Composite(m_strSkinPending);
    return true;
}

void SImageMaskWnd::Composite(const std::string& skinName) {
    SApplication* app = SApplication::getSingletonPtr();
    ISkinObjPtr skin = app ? app->GetSkin(skinName) : nullptr;
    if (!skin || m_bmpComposite.isNull()) return;
    {
        // The block ends the painter before ApplyMask writes to the same image through its scan
        // lines.
        QPainter painter(&m_bmpComposite);
        // Source mode overwrites with transparency; under SourceOver a transparent fill would
        // leave the previous skin's pixels in place.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(m_bmpComposite.rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        skin->Draw(painter, m_bmpComposite.rect(), 0);
    }
    ApplyMask(m_bmpComposite, m_imgMask, m_iMaskChannel);
    update();
}

bool SImageMaskWnd::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    if (name == "mask") {
        LoadMask(value);
        return true;
    }
    if (name == "skin") {
        if (!m_bmpComposite.isNull()) Composite(value);
        else m_strSkinPending = value;
        return true;
    }
    if (name == "state_skin") {
        SApplication* app = SApplication::getSingletonPtr();
        m_pSkinState = app ? app->GetSkin(value) : nullptr;
        return true;
    }
    if (name == "is_show_state") {
        m_bShowState = ParseBool(value);
        if (!loading) update();
        return true;
    }
    return SImageWnd::SetAttribute(name, value, loading);
}

void SImageMaskWnd::OnPaintBackground(QPainter& painter) {
    QRect client = GetClientRect();
    if (!m_bmpComposite.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(client, m_bmpComposite);
    }
    // QRect's right() is left + width - 1, hence the + 1: a client area 100 wide starting at 0
    // puts the badge at x = 90.
    if (m_pSkinState && m_bShowState)
        m_pSkinState->Draw(painter, QRect(client.right() + 1 - 10, client.bottom() + 1 - 10, 10, 10), 0);
}

}  // namespace soui
