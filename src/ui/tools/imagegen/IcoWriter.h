#pragma once
// Writes a Windows icon file holding several sizes, each stored as PNG.
#include <QImage>
#include <QString>
#include <vector>

namespace imagegen {

// False when an image is larger than 256 pixels or the file cannot be written.
bool WriteIcon(const QString& path, const std::vector<QImage>& images);

}  // namespace imagegen
