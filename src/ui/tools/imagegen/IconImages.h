#pragma once
// Single-frame pictures: the logo, small icons and placeholders.
#include <QImage>

namespace imagegen {

QImage Logo();                   // 76 x 28
QImage AppIcon(int size);        // square program icon
QImage MaleAvatar();             // 40 x 40
QImage SectionTriangle();        // 12 x 16
QImage Transparent();            // 100 x 100, fully transparent
QImage DownloadIcon();           // 11 x 10
QImage CollectIcon();            // 12 x 12
QImage SizeIcon();               // 9 x 11
QImage WarningIcon();            // 45 x 45
QImage MenuCheck();              // 10 x 10
QImage TilePlaceholder();        // 200 x 200
QImage RowPlaceholder();         // 48 x 48

}  // namespace imagegen
