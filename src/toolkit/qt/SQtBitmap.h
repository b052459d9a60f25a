#pragma once
// The toolkit's image object on Qt: an IBitmap over a QImage.
#include <QImage>

#include "toolkit/core/IBitmap.h"

namespace soui {

class SQtBitmap : public IBitmap {
public:
    explicit SQtBitmap(QImage image) : m_image(std::move(image)) {}
    int Width() const override { return m_image.width(); }
    int Height() const override { return m_image.height(); }
    const QImage& Image() const { return m_image; }

    // Reads an image file; null when it cannot be decoded.
    static IBitmapPtr LoadFromFile(const QString& path);
    static IBitmapPtr FromImage(const QImage& image);

private:
    QImage m_image;
};

}  // namespace soui
