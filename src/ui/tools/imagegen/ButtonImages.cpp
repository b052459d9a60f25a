/*
 * Paints the image lists of the buttons with QPainter, without any source pictures. Each public
 * function makes a transparent strip and hands PaintFrames a callback that draws one frame in
 * coordinates starting at that frame's own top left corner. The callback picks colours by state,
 * either in a switch or by using the state as an array index, so entry i colours frame i. Strip
 * width, frame count and array length therefore have to be changed together, as do the glyph
 * coordinates that are fixed to one frame size.
 */
#include "ButtonImages.h"

#include <QLinearGradient>
#include <QPainterPath>

#include "Canvas.h"

namespace imagegen {

namespace {

// Takes no frame rectangle: the coordinates are centred on (14, 14), so the glyphs fit only a 28 x
// 28 frame. The cross, for example, runs from 9.5 to 18.5 both ways.
void DrawCaptionGlyph(QPainter& p, CaptionGlyph glyph, const QColor& color) {
    // 28 x 28 frame, glyph in the central 10 x 10 square.
    switch (glyph) {
        case CaptionGlyph::Close:
            p.setPen(GlyphPen(color, 1.6));
            p.drawLine(QPointF(9.5, 9.5), QPointF(18.5, 18.5));
            p.drawLine(QPointF(18.5, 9.5), QPointF(9.5, 18.5));
            break;
        case CaptionGlyph::Maximize:
            p.setPen(QPen(color, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(9.25, 9.25, 9.5, 9.5), 1.5, 1.5);
            break;
        case CaptionGlyph::Restore:
            p.setPen(QPen(color, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(8.75, 11.25, 8, 8), 1.2, 1.2);
            // Only the visible edges of the rear square are drawn. The line starts on the front
            // square's top edge (y 11.25), goes up and around, and ends on its right edge (x
            // 16.75), so nothing crosses the front square.
            p.drawPolyline(QPolygonF{QPointF(11.25, 11.25), QPointF(11.25, 8.75), QPointF(19.25, 8.75),
                                     QPointF(19.25, 16.75), QPointF(16.75, 16.75)});
            break;
        case CaptionGlyph::Minimize:
            // The bar is filled without a pen, since an outline would thicken its 1.5 pixels.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(9, 13.25, 10, 1.5), 0.75, 0.75);
            break;
    }
}

// The half pixel inset puts the 1 pixel border on whole pixels inside r: in an 84 x 28 frame its
// centre line runs from 0.5 to 83.5 across, so the stroke covers 0 to 84 and the clip cuts nothing
// off.
void DrawStateBox(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border, qreal radius) {
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The chevron is 2 * half wide and half high, centred on the given point: with half 5 it goes from
// (-5, -2.5) down to (0, 2.5) and up to (5, -2.5).
void DrawChevronDown(QPainter& p, const QPointF& centre, qreal half, const QColor& color, qreal width) {
    p.setPen(GlyphPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{centre + QPointF(-half, -half / 2), centre + QPointF(0, half / 2),
                             centre + QPointF(half, -half / 2)});
}

}  // namespace

QImage CaptionButton(CaptionGlyph glyph) {
    QImage image = NewImage(112, 28);
    const bool close = glyph == CaptionGlyph::Close;
    PaintFrames(image, 4, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        // The plate is 24 x 24 inside the 28 x 28 frame, which leaves a gap of 4 pixels between
        // the plates of adjoining frames. Normal and Disabled draw no plate and differ only in
        // glyph colour.
        const QRectF plate = frame.adjusted(2, 2, -2, -2);
        QColor glyphColor = kGlyph;
        switch (state) {
            case ButtonState::Normal:
                break;
            case ButtonState::Hover:
                p.setPen(Qt::NoPen);
                p.setBrush(close ? kDanger : kRaised);
                p.drawRoundedRect(plate, 4, 4);
                glyphColor = Qt::white;
                break;
            case ButtonState::Pressed:
                p.setPen(Qt::NoPen);
                p.setBrush(close ? kDangerDark : QColor(0x2C, 0x2C, 0x2E));
                p.drawRoundedRect(plate, 4, 4);
                glyphColor = close ? QColor(0xF0, 0xD0, 0xD0) : kAccent;
                break;
            case ButtonState::Disabled:
                glyphColor = kDisabled;
                break;
        }
        // Drawn after the plate, which would otherwise cover the glyph.
        DrawCaptionGlyph(p, glyph, glyphColor);
    });
    return image;
}

QImage MessageCloseButton() {
    QImage image = NewImage(200, 30);
    PaintFrames(image, 4, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        QColor glyph(0x8A, 0x8C, 0x90);
        if (state == ButtonState::Hover || state == ButtonState::Pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(state == ButtonState::Hover ? kDanger : kDangerDark);
            // Fills the whole 50 x 30 frame with square corners, so the colour reaches the
            // button's edges.
            p.drawRect(frame);
            glyph = Qt::white;
        } else if (state == ButtonState::Disabled) {
            glyph = QColor(0xD0, 0xD0, 0xD2);
        }
        // The cross is placed from the centre, (25, 15), so its arms span 20 to 30 across and 10
        // to 20 down.
        const QPointF c = frame.center();
        p.setPen(GlyphPen(glyph, 1.6));
        p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
    });
    return image;
}

QImage WideButton() {
    QImage image = NewImage(1172, 56);
    PaintFrames(image, 4, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        QColor top = kAccentLight, bottom = kAccent;
        switch (state) {
            case ButtonState::Normal:
                top = QColor(0xFA, 0xB3, 0x28);
                bottom = QColor(0xEC, 0x9A, 0x05);
                break;
            case ButtonState::Hover:
                top = QColor(0xFF, 0xC4, 0x4A);
                bottom = QColor(0xF8, 0xA8, 0x0D);
                break;
            case ButtonState::Pressed:
                top = QColor(0xD4, 0x8A, 0x00);
                bottom = QColor(0xC2, 0x7C, 0x00);
                break;
            case ButtonState::Disabled:
                top = QColor(0x4A, 0x4B, 0x4F);
                bottom = QColor(0x3E, 0x3F, 0x42);
                break;
        }
        const QRectF body = frame.adjusted(1, 1, -1, -1);
        // Both ends share the same x, so the gradient runs straight down, from y 1 to y 55 in the
        // 293 x 56 frame.
        QLinearGradient fill(body.topLeft(), body.bottomLeft());
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(body, 6, 6);
        if (state == ButtonState::Normal || state == ButtonState::Hover) {
            // A thin highlight along the top edge gives the plate some depth.
            p.setPen(QPen(QColor(255, 255, 255, 70), 1));
            // The line starts and ends 6 pixels in, the corner radius, so it stays on the straight
            // part of the edge. At y 2.5 a 1 pixel pen fills exactly one pixel row.
            p.drawLine(QPointF(body.left() + 6, body.top() + 1.5), QPointF(body.right() - 6, body.top() + 1.5));
        }
    });
    return image;
}

QImage ComboDropButton() {
    QImage image = NewImage(102, 42);
    PaintFrames(image, 3, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        // Three colours for three frames: a fourth frame would index past the end.
        const QColor colors[] = {kTextDim, kTextLight, kAccent};
        if (state != ButtonState::Normal) {
            p.setPen(Qt::NoPen);
            p.setBrush(state == ButtonState::Hover ? QColor(0x2C, 0x2C, 0x2E) : QColor(0x1A, 0x1A, 0x1B));
            // The first pixel column stays free for the divider drawn at x 0.5 below.
            p.drawRect(frame.adjusted(1, 0, 0, 0));
        }
        p.setPen(QPen(QColor(0x3A, 0x3B, 0x3E), 1));
        p.drawLine(QPointF(0.5, 8), QPointF(0.5, frame.height() - 8));
        // The shift of 0.5 centres the chevron on the area right of the divider: that area runs
        // from 1 to 34, so its middle is 17.5, not the frame's 17.
        DrawChevronDown(p, frame.center() + QPointF(0.5, 0), 5, colors[static_cast<int>(state)], 1.8);
    });
    return image;
}

QImage SearchButton() {
    QImage image = NewImage(64, 16);
    PaintFrames(image, 4, [&](QPainter& p, const QRectF&, ButtonState state) {
        const QColor colors[] = {kTextDim, kTextLight, kAccent, kDisabled};
        const QColor c = colors[static_cast<int>(state)];
        p.setPen(GlyphPen(c, 1.6));
        p.setBrush(Qt::NoBrush);
        // The lens and handle are fixed to a 16 x 16 frame. The handle starts at 10.4, inside the
        // lens's outline, so no gap shows between them, and its round end reaches about 15, just
        // within the frame.
        p.drawEllipse(QPointF(6.8, 6.8), 4.6, 4.6);
        p.setPen(GlyphPen(c, 2.0));
        p.drawLine(QPointF(10.4, 10.4), QPointF(14, 14));
    });
    return image;
}

QImage TagButton() {
    QImage image = NewImage(336, 28);
    // Frames are 84 x 28. The states differ only in fill and border, and Pressed alone takes the
    // accent colour for its border.
    PaintFrames(image, 4, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        switch (state) {
            case ButtonState::Normal:
                DrawStateBox(p, frame, QColor(0x1A, 0x1A, 0x1B), QColor(0x2C, 0x2C, 0x2E), 4);
                break;
            case ButtonState::Hover:
                DrawStateBox(p, frame, QColor(0x24, 0x24, 0x26), QColor(0x5A, 0x5B, 0x5F), 4);
                break;
            case ButtonState::Pressed:
                DrawStateBox(p, frame, QColor(0x2E, 0x23, 0x0C), kAccent, 4);
                break;
            case ButtonState::Disabled:
                DrawStateBox(p, frame, QColor(0x14, 0x14, 0x15), QColor(0x1F, 0x1F, 0x20), 4);
                break;
        }
    });
    return image;
}

QImage PageButton() {
    QImage image = NewImage(80, 20);
    // Frames are 20 x 20, with a corner radius of 3 to suit the smaller box.
    PaintFrames(image, 4, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        switch (state) {
            case ButtonState::Normal:
                DrawStateBox(p, frame, QColor(0x1A, 0x1A, 0x1B), QColor(0x2C, 0x2C, 0x2E), 3);
                break;
            case ButtonState::Hover:
                DrawStateBox(p, frame, QColor(0x24, 0x24, 0x26), QColor(0x5A, 0x5B, 0x5F), 3);
                break;
            case ButtonState::Pressed:
                DrawStateBox(p, frame, QColor(0x2E, 0x23, 0x0C), kAccent, 3);
                break;
            case ButtonState::Disabled:
                DrawStateBox(p, frame, QColor(0x14, 0x14, 0x15), QColor(0x1F, 0x1F, 0x20), 3);
                break;
        }
    });
    return image;
}

QImage SwitchButton(bool selected) {
    // The toggle shows the patch's state: grey with the knob left while it is
    // off (clicking turns it on), orange with the knob right while it is on.
    QImage image = NewImage(102, 16);
    PaintFrames(image, 3, [&](QPainter& p, const QRectF&, ButtonState state) {
        // The radius of 7 used below is half the track's height, which makes a pill. Its end caps
        // are centred at x 10 and x 24, the knob's two resting places.
        const QRectF track(3, 1, 28, 14);
        QColor trackColor, knobColor = Qt::white;
        qreal knobX = 0;
        if (selected) {
            const QColor tracks[] = {kAccent, kAccentLight, kAccentDark};
            trackColor = tracks[static_cast<int>(state)];
            // While pressed, the knob moves 3 pixels towards the other side, 24 to 21 here and 10
            // to 13 when off, hinting at the coming switch.
            knobX = state == ButtonState::Pressed ? 21 : 24;
        } else {
            // Light enough to read on the tile (#363838) and on the panel (#0F0F0F).
            const QColor tracks[] = {QColor(0x5C, 0x5E, 0x63), QColor(0x72, 0x74, 0x7A), QColor(0x7A, 0x5A, 0x1A)};
            const QColor knobs[] = {QColor(0xD6, 0xD9, 0xDD), Qt::white, kAccentLight};
            trackColor = tracks[static_cast<int>(state)];
            knobColor = knobs[static_cast<int>(state)];
            knobX = state == ButtonState::Pressed ? 13 : 10;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(trackColor);
        p.drawRoundedRect(track, 7, 7);
        p.setBrush(QColor(0, 0, 0, 60));
        // The shadow goes under the knob, slightly larger and 0.6 lower: it ends at y 14 where the
        // knob ends at 13, so it shows mostly below.
        p.drawEllipse(QPointF(knobX, 8.6), 5.4, 5.4);
        p.setBrush(knobColor);
        p.drawEllipse(QPointF(knobX, 8), 5, 5);
    });
    return image;
}

QImage MenuArrow() {
    QImage image = NewImage(40, 20);
    PaintFrames(image, 2, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        const QColor c = state == ButtonState::Normal ? kTextDim : kAccent;
        const QPointF m = frame.center();
        p.setPen(GlyphPen(c, 1.6));
        // Points right: from the centre (10, 10) of a 20 x 20 frame the line runs (8, 6), (12,
        // 10), (8, 14).
        p.drawPolyline(QPolygonF{m + QPointF(-2, -4), m + QPointF(2, 0), m + QPointF(-2, 4)});
    });
    return image;
}

QImage StateDots() {
    QImage image = NewImage(30, 10);
    PaintFrames(image, 3, [&](QPainter& p, const QRectF& frame, ButtonState state) {
        // The state serves only as a frame number here: green, accent and dim grey from left to
        // right.
        const QColor colors[] = {QColor(0x3D, 0xD6, 0x8C), kAccent, kTextDim};
        p.setPen(Qt::NoPen);
        p.setBrush(colors[static_cast<int>(state)]);
        p.drawEllipse(frame.center(), 3.5, 3.5);
    });
    return image;
}

}  // namespace imagegen
