#include "QrCodeImage.h"

#include <qrencode.h>

#include <QPainter>
#include <algorithm>
#include <memory>

namespace imagegen {

QImage QrCode(const std::string& text, int width, int height) {
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    if (!code)
        return {};
    const int modules = code->width;
    const int quiet = 4;  // the standard's quiet zone, in modules
    const int scale = std::min(width, height) / (modules + 2 * quiet);
    if (scale < 1)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int left = (width - modules * scale) / 2, top = (height - modules * scale) / 2;
    QPainter p(&image);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                p.fillRect(left + x * scale, top + y * scale, scale, scale, QColor(0x0F, 0x0F, 0x0F));
    return image;
}

}  // namespace imagegen
