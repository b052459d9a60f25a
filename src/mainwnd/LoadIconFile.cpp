/*
 * Decodes a picture file into a premultiplied bitmap, shrinking it during the decoding when it
 * exceeds the bound.
 */
#include "mainwnd/LoadIconFile.h"

#include <QImageReader>

#include "toolkit/qt/SQtBitmap.h"

IBitmapPtr LoadIconFile(const std::u16string& path, CIconCache::PictureBound bound) {
    QImageReader reader(QString::fromStdU16String(path));
    const QSize size = reader.size();
    const QSize largest(bound.width, bound.height);
    // Must be set before read(). A format that cannot tell its size beforehand gives an invalid
    // one and is decoded whole.
    if (!largest.isEmpty() && size.isValid() && (size.width() > largest.width() || size.height() > largest.height()))
        reader.setScaledSize(size.boundedTo(largest));
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    return soui::SQtBitmap::FromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
