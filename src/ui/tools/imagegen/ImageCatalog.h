#pragma once
// Every picture of the program's skins: its resource name, size and painter.
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

namespace imagegen {

struct ImageSpec {
    QString name;   // resource name, also the file name without ".png"
    int width;
    int height;
    std::function<QImage()> paint;
};

const std::vector<ImageSpec>& ImageCatalog();

}  // namespace imagegen
