#include "IconImages.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "Canvas.h"

namespace imagegen {

namespace {

QFont BoldFont(qreal pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The orange "KZ" badge of the logo and the program icon.
void DrawBadge(QPainter& p, const QRectF& r) {
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, kAccentLight);
    fill.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const qreal radius = r.width() * 0.22;
    p.drawRoundedRect(r, radius, radius);
    p.setPen(QColor(0x14, 0x14, 0x14));
    const bool tiny = r.width() < 20;
    p.setFont(BoldFont(r.height() * (tiny ? 0.72 : 0.46)));
    p.drawText(r, Qt::AlignCenter, tiny ? QStringLiteral("K") : QStringLiteral("KZ"));
}

}  // namespace

QImage Logo() {
    QImage image = NewImage(76, 28);
    QPainter p(&image);
    PrepareAntialiased(p);
    DrawBadge(p, QRectF(1, 2, 24, 24));
    p.setPen(Qt::white);
    p.setFont(BoldFont(17));
    p.drawText(QRectF(29, 0, 47, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DNF"));
    return image;
}

QImage AppIcon(int size) {
    QImage image = NewImage(size, size);
    QPainter p(&image);
    PrepareAntialiased(p);
    const qreal inset = size >= 32 ? size / 16.0 : 0.5;
    DrawBadge(p, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    return image;
}

QImage MaleAvatar() {
    QImage image = NewImage(40, 40);
    QPainter p(&image);
    PrepareAntialiased(p);
    QLinearGradient bg(0, 0, 0, 40);
    bg.setColorAt(0, QColor(0x4A, 0x4D, 0x55));
    bg.setColorAt(1, QColor(0x2C, 0x2E, 0x33));
    p.fillRect(image.rect(), bg);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xA8, 0xAC, 0xB4));
    p.drawEllipse(QPointF(20, 15.5), 7, 7.5);
    QPainterPath shoulders;
    shoulders.moveTo(5, 41);
    shoulders.cubicTo(6, 29, 12, 25.5, 20, 25.5);
    shoulders.cubicTo(28, 25.5, 34, 29, 35, 41);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
    return image;
}

QImage SectionTriangle() {
    QImage image = NewImage(12, 16);
    QPainter p(&image);
    PrepareAntialiased(p);
    p.setPen(GlyphPen(kAccent, 1.5));
    p.setBrush(kAccent);
    p.drawPolygon(QPolygonF{QPointF(2.5, 2.5), QPointF(9.5, 8), QPointF(2.5, 13.5)});
    return image;
}

QImage Transparent() { return NewImage(100, 100); }

QImage DownloadIcon() {
    QImage image = NewImage(11, 10);
    QPainter p(&image);
    PrepareAntialiased(p);
    p.setPen(GlyphPen(kTextDim, 1.3));
    p.drawLine(QPointF(5.5, 0.8), QPointF(5.5, 6));
    p.drawPolyline(QPolygonF{QPointF(2.8, 3.6), QPointF(5.5, 6.3), QPointF(8.2, 3.6)});
    p.drawLine(QPointF(1, 9), QPointF(10, 9));
    return image;
}

QImage CollectIcon() {
    QImage image = NewImage(12, 12);
    QPainter p(&image);
    PrepareAntialiased(p);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = (i % 2 == 0) ? 5.6 : 2.5;
        star << QPointF(6 + radius * std::cos(angle), 6.4 + radius * std::sin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kTextDim);
    p.drawPolygon(star);
    return image;
}

QImage SizeIcon() {
    QImage image = NewImage(9, 11);
    QPainter p(&image);
    PrepareAntialiased(p);
    p.setPen(GlyphPen(kTextDim, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF{QPointF(0.8, 0.8), QPointF(5.4, 0.8), QPointF(8.2, 3.6), QPointF(8.2, 10.2),
                            QPointF(0.8, 10.2)});
    p.drawPolyline(QPolygonF{QPointF(5.2, 1), QPointF(5.2, 3.8), QPointF(8, 3.8)});
    return image;
}

QImage WarningIcon() {
    QImage image = NewImage(45, 45);
    QPainter p(&image);
    PrepareAntialiased(p);
    QPainterPath triangle;
    triangle.moveTo(22.5, 10);
    triangle.lineTo(35, 33);
    triangle.lineTo(10, 33);
    triangle.closeSubpath();
    p.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kAccent);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0B, 0x0B, 0x0B));
    p.drawRoundedRect(QRectF(21.2, 17, 2.6, 9), 1.2, 1.2);
    p.drawEllipse(QPointF(22.5, 29.3), 1.6, 1.6);
    return image;
}

QImage MenuCheck() {
    QImage image = NewImage(10, 10);
    QPainter p(&image);
    PrepareAntialiased(p);
    p.setPen(GlyphPen(kAccent, 1.6));
    p.drawPolyline(QPolygonF{QPointF(1.5, 5.2), QPointF(4, 7.8), QPointF(8.6, 2.2)});
    return image;
}

QImage TilePlaceholder() {
    QImage image = NewImage(200, 200);
    QPainter p(&image);
    PrepareAntialiased(p);
    QLinearGradient bg(0, 0, 200, 200);
    bg.setColorAt(0, QColor(0x30, 0x31, 0x34));
    bg.setColorAt(1, QColor(0x1C, 0x1C, 0x1E));
    p.fillRect(image.rect(), bg);
    // Faint diagonal hatching, so the placeholder reads as "no picture yet".
    p.setPen(QPen(QColor(255, 255, 255, 10), 6));
    for (int x = -200; x < 200; x += 24)
        p.drawLine(QPointF(x, 200), QPointF(x + 200, 0));
    // A picture glyph: frame, sun and mountains.
    const QRectF frame(70, 74, 60, 46);
    p.setPen(QPen(QColor(0x5A, 0x5B, 0x5F), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7A, 0x63, 0x30));
    p.drawEllipse(QPointF(115, 88), 5, 5);
    p.setBrush(QColor(0x5A, 0x5B, 0x5F));
    p.drawPolygon(QPolygonF{QPointF(76, 114), QPointF(93, 94), QPointF(104, 106), QPointF(112, 99),
                            QPointF(124, 114)});
    return image;
}

QImage RowPlaceholder() {
    QImage image = NewImage(48, 48);
    QPainter p(&image);
    PrepareAntialiased(p);
    QLinearGradient bg(0, 0, 48, 48);
    bg.setColorAt(0, QColor(0x3A, 0x2E, 0x14));
    bg.setColorAt(1, QColor(0x1E, 0x1A, 0x12));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0, 0, 48, 48), 6, 6);
    DrawBadge(p, QRectF(12, 12, 24, 24));
    return image;
}

}  // namespace imagegen
