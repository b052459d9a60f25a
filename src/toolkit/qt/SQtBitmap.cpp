/*
 * Wraps Qt images in shared bitmaps, giving null for a null image; only loaded files are
 * converted, to premultiplied ARGB.
 */
#include "toolkit/qt/SQtBitmap.h"

namespace soui {

IBitmapPtr SQtBitmap::LoadFromFile(const QString& path) {
    QImage image(path);
    if (image.isNull()) return nullptr;
    return std::make_shared<SQtBitmap>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

IBitmapPtr SQtBitmap::FromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    return std::make_shared<SQtBitmap>(image);
}

}  // namespace soui
