#pragma once
// Draws the demo tool icons: a rounded tile in the colour of the tool's tag with
// a light emblem that differs from tool to tool, so that tiles are told apart.
#include "service/demo/PngWriter.h"

namespace service {

// `hue` in degrees picks the colour; `variant` picks the emblem and its details.
RgbaImage PaintToolIcon(int size, double hue, int variant);

}  // namespace service
