/*
 * Provides the groundwork for painting image lists: a transparent canvas, a loop that calls a
 * painting callback once per frame, and pens with round ends.
 */
#include "Canvas.h"

namespace imagegen {

QImage NewImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void PaintFrames(QImage& image, int states,
                 const std::function<void(QPainter&, const QRectF& frame, ButtonState)>& paint) {
    // Integer division: if states does not divide the width, the leftover columns at the right
    // stay unpainted.
    const int frameWidth = image.width() / states;
    QPainter painter(&image);
    PrepareAntialiased(painter);
    for (int i = 0; i < states; ++i) {
        // Saving and restoring around each frame keeps the shifts from adding up and drops the
        // pen, brush and clip of the previous one.
        painter.save();
        painter.translate(i * frameWidth, 0);
        // Set after the shift, so it is in the frame's own coordinates; it stops strokes from
        // spilling into a neighbour.
        painter.setClipRect(0, 0, frameWidth, image.height());
        paint(painter, QRectF(0, 0, frameWidth, image.height()), static_cast<ButtonState>(i));
        painter.restore();
    }
}

QPen GlyphPen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void PrepareAntialiased(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

}  // namespace imagegen
