// The committed pictures are what the generator draws now: a painter changed
// without running `kz_ui_images` shows up here. Pictures with text depend on
// the installed fonts and are only checked for their size.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <set>

#include "UiResourceFixture.h"
#include "imagegen/ImageCatalog.h"

namespace {

TEST(ImageGenSyncTest, CommittedPicturesMatchTheGenerator) {
    static int argc = 1;
    static char name[] = "imagegen_sync";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    const std::set<QString> withText = {"IDB_PNG_LOGO", "IDB_PNG_TAMSEL"};
    for (const imagegen::ImageSpec& entry : imagegen::ImageCatalog()) {
        SCOPED_TRACE(entry.name.toStdString());
        const std::string bytes = uitest::ReadResource("PNG", entry.name);
        const QImage committed =
            QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "PNG");
        ASSERT_FALSE(committed.isNull());
        const QImage drawn = entry.paint();
        ASSERT_EQ(drawn.size(), committed.size());
        if (withText.count(entry.name))
            continue;
        const QImage::Format format =
            committed.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_TRUE(drawn.convertToFormat(format) == committed.convertToFormat(format));
    }
}

}  // namespace
