#include "PanelImages.h"

#include <QLinearGradient>
#include <algorithm>
#include <cmath>

#include "Canvas.h"

namespace imagegen {

QImage ScrollBar() {
    QImage image = NewImage(12, 32);
    QPainter p(&image);
    PrepareAntialiased(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x55, 0x56, 0x5A));
    p.drawRoundedRect(QRectF(0, 0, 12, 16), 3, 3);
    p.setBrush(QColor(0x1C, 0x1C, 0x1E));
    p.drawRoundedRect(QRectF(0, 16, 12, 16), 3, 3);
    return image;
}

QImage Shadow() {
    // A soft shadow ring 12 pixels deep around a transparent centre.
    const int size = 420, depth = 12;
    QImage image = NewImage(size, size);
    QPainter p(&image);
    PrepareAntialiased(p);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < depth; ++i) {
        const double t = static_cast<double>(i + 1) / depth;
        p.setPen(QPen(QColor(0, 0, 0, static_cast<int>(std::round(70 * t * t))), 1));
        const qreal inset = i + 0.5;
        p.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), depth - i + 4, depth - i + 4);
    }
    return image;
}

QImage MenuFrame() {
    QImage image = NewImage(154, 56);
    QPainter p(&image);
    PrepareAntialiased(p);
    // Shadow below and beside the panel, inside the stretch margins.
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22 + 10 * i));
        p.drawRoundedRect(QRectF(4 - i * 0.8, 2, 146 + i * 1.6, 52 - i * 1.5), 5, 5);
    }
    const QRectF panel(4, 0, 146, 45);
    p.setPen(QPen(QColor(0x3A, 0x3B, 0x3E), 1));
    p.setBrush(QColor(0x1A, 0x1A, 0x1C));
    p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRect(QRectF(5, 1, 144, 2));
    return image;
}

QImage MenuSeparator() {
    QImage image = NewImage(160, 20);
    QPainter p(&image);
    p.fillRect(QRect(10, 10, 140, 1), QColor(0x3A, 0x3B, 0x3E));
    return image;
}

QImage MenuItemBackground() {
    QImage image = NewImage(320, 30);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x2A, 0x2A, 0x2D));
    p.fillRect(QRect(0, 0, 3, 30), kAccent);
    return image;
}

QImage ProgressBar() {
    QImage image = NewImage(6, 6);
    QPainter p(&image);
    PrepareAntialiased(p);
    QLinearGradient fill(0, 0, 0, 6);
    fill.setColorAt(0, kAccentLight);
    fill.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 6, 6), 2, 2);
    return image;
}

QImage ProgressTrack() {
    QImage image = NewImage(6, 6);
    QPainter p(&image);
    PrepareAntialiased(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2C, 0x2C, 0x2E));
    p.drawRoundedRect(QRectF(0, 0, 6, 6), 2, 2);
    return image;
}

QImage RoundMask(int size) {
    // Coverage by 4 x 4 supersampling, written straight into the pixels so
    // that the colour channels are not premultiplied away.
    QImage image(size, size, QImage::Format_ARGB32);
    const double centre = size / 2.0, radius = size / 2.0;
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double dx = x + (sx + 0.5) / 4 - centre, dy = y + (sy + 0.5) / 4 - centre;
                    inside += dx * dx + dy * dy <= radius * radius ? 1 : 0;
                }
            const int m = std::min(255, inside * 255 / 16);
            line[x] = qRgba(m, m, m, m);
        }
    }
    return image;
}

}  // namespace imagegen
