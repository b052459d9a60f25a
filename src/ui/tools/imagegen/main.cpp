// Draws every picture of the program's skins and its icon into a folder:
//   kzdnfbox-image-gen <output folder>
// The output is committed; run this again after changing a painter.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "IcoWriter.h"
#include "IconImages.h"
#include "ImageCatalog.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);  // fonts need a GUI application
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    for (const imagegen::ImageSpec& entry : imagegen::ImageCatalog()) {
        QImage image = entry.paint();
        if (image.isNull() || image.width() != entry.width || image.height() != entry.height) {
            std::fprintf(stderr, "%s: painted at the wrong size\n", qPrintable(entry.name));
            ++failures;
            continue;
        }
        // The QR code stays opaque RGB; every other picture keeps its alpha.
        if (image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_ARGB32);
        if (!image.save(out.filePath(entry.name + ".png"), "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(entry.name));
            ++failures;
        }
    }
    // Largest first: a reader that takes only the first entry then scales down, not up.
    if (!imagegen::WriteIcon(out.filePath("ICON_LOGO.ico"),
                             {imagegen::AppIcon(256), imagegen::AppIcon(48), imagegen::AppIcon(32),
                              imagegen::AppIcon(16)})) {
        std::fprintf(stderr, "ICON_LOGO: cannot write\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
