#pragma once
// The support group's QR code, drawn from the link with libqrencode.
#include <QImage>
#include <string>

namespace imagegen {

// An opaque RGB picture of `width` x `height` with the code centred on white
// in whole-pixel modules. A null image when the text cannot be encoded.
QImage QrCode(const std::string& text, int width, int height);

}  // namespace imagegen
