#pragma once
// Helpers shared by the image painters: blank images, frames of image lists
// and crisp strokes.
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <functional>

#include "Palette.h"

namespace imagegen {

// A fully transparent 32-bit image.
QImage NewImage(int width, int height);

// Paints `states` frames side by side; the painter of each frame is
// translated so that its frame starts at (0, 0) and is `frame` in size.
void PaintFrames(QImage& image, int states,
                 const std::function<void(QPainter&, const QRectF& frame, ButtonState)>& paint);

// A pen with round caps and joins, for glyph strokes.
QPen GlyphPen(const QColor& color, qreal width);

// A painter with antialiasing switched on.
void PrepareAntialiased(QPainter& painter);

}  // namespace imagegen
