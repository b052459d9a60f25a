// The support group's picture is a real QR code of the default group link.
#include <gtest/gtest.h>
#include <qrencode.h>

#include <QImage>
#include <memory>

#include "UiResourceFixture.h"
#include "platform/Settings.h"

namespace {

TEST(QrCodeTest, PictureEncodesTheDefaultGroupLink) {
    const std::string bytes = uitest::ReadResource("PNG", "IDB_PNG_QRCODE");
    const QImage image = QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "PNG");
    ASSERT_FALSE(image.isNull());
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString(platform::Settings::Defaults().group_url.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
        QRcode_free);
    ASSERT_TRUE(code);
    // Find the code's extent from its dark pixels, then sample every module's centre.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    const double module = (right - left + 1) / static_cast<double>(code->width);
    EXPECT_NEAR((bottom - top + 1) / static_cast<double>(code->width), module, 0.01);
    for (int my = 0; my < code->width; ++my)
        for (int mx = 0; mx < code->width; ++mx) {
            const int px = left + static_cast<int>((mx + 0.5) * module);
            const int py = top + static_cast<int>((my + 0.5) * module);
            const bool dark = qGray(image.pixel(px, py)) < 128;
            ASSERT_EQ(dark, (code->data[my * code->width + mx] & 1) != 0) << mx << "," << my;
        }
    // The quiet zone of four modules stays white.
    EXPECT_GE(left, static_cast<int>(4 * module));
    EXPECT_GE(top, static_cast<int>(4 * module));
}

}  // namespace
