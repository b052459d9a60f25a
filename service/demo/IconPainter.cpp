/*
 * Paints small square icons pixel by pixel into an image that starts fully transparent.
 * PaintToolIcon asks InTile whether a pixel belongs to the tile and InEmblem whether it takes the
 * light colour or the row's shade, then stamps the dots on top. Colours are packed with red in the
 * highest byte and alpha in the lowest, the order the PNG encoder writes them in.
 */
#include "service/demo/IconPainter.h"

#include <algorithm>
#include <cmath>

namespace service {

namespace {

// Channels are clamped to 0..1 and rounded to the nearest of 0..255, so slight overshoot cannot
// spill into the next channel.
std::uint32_t Rgba(double r, double g, double b, double a = 1.0) {
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
    return (byte(r) << 24) | (byte(g) << 16) | (byte(b) << 8) | byte(a);
}

// Takes a hue of zero or more, in degrees. 174 becomes 2.9, sector 2, where green is full and blue
// is 0.9 of the way up; m then lifts all three channels to the wanted brightness.
std::uint32_t FromHsv(double hue, double saturation, double value) {
    hue = std::fmod(hue, 360.0) / 60.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
    const double m = value - c;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    return Rgba(r + m, g + m, b + m);
}

// Inside a rounded square covering the whole picture but a 2-pixel margin.
bool InTile(int x, int y, int size) {
    // Clamping the point to the inner rectangle gives the nearest corner centre or edge. At size
    // 64 the radius is about 10.7, so pixel (2, 2) lies about 15.1 from its centre and stays
    // transparent.
    const double radius = size / 6.0;
    const double lo = 2 + radius;
    const double hi = size - 3 - radius;
    const double cx = std::clamp<double>(x, lo, hi);
    const double cy = std::clamp<double>(y, lo, hi);
    return std::hypot(x - cx, y - cy) <= radius && x >= 2 && y >= 2 && x <= size - 3 && y <= size - 3;
}

bool InEmblem(int x, int y, int size, int shape) {
    const double cx = size / 2.0, cy = size / 2.0;
    // The half pixel measures from pixel centres, which keeps the shapes symmetric for an even
    // size.
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    const double r = size * 0.28;
    switch (shape % 4) {
        case 0: return std::hypot(dx, dy) <= r;                          // disc
        case 1: return std::fabs(dx) + std::fabs(dy) <= r * 1.2;         // diamond
        case 2: return std::fabs(dx) <= r * 0.35 || std::fabs(dy) <= r * 0.35 ? std::max(std::fabs(dx), std::fabs(dy)) <= r : false;  // cross
        default: {                                                        // ring
            const double d = std::hypot(dx, dy);
            return d <= r && d >= r * 0.55;
        }
    }
}

}  // namespace

RgbaImage PaintToolIcon(int size, double hue, int variant) {
    RgbaImage image(size, size, 0x00000000);
    const std::uint32_t light = Rgba(1.0, 0.97, 0.88);
    for (int y = 0; y < size; ++y) {
        // A vertical gradient: brighter at the top.
        const std::uint32_t shade = FromHsv(hue, 0.65, 0.95 - 0.35 * y / size);
        for (int x = 0; x < size; ++x) {
            if (!InTile(x, y, size)) continue;
            image.at(x, y) = InEmblem(x, y, size, variant) ? light : shade;
        }
    }
    // A row of small dots under the emblem tells the variants of one shape apart.
    const int dots = 1 + (variant / 4) % 5;
    // Dots are 3 wide and 6 apart, centred as a row: at size 64, two dots start at x = 27 and 33.
    // The count changes every four variants, so a look repeats after 20.
    for (int i = 0; i < dots; ++i) {
        const int x0 = size / 2 - dots * 3 + i * 6 + 1;
        for (int y = size - 12; y < size - 9; ++y)
            for (int x = x0; x < x0 + 3; ++x)
                if (x >= 0 && x < size) image.at(x, y) = light;
    }
    return image;
}

}  // namespace service
