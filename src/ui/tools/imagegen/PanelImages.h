#pragma once
// Frames, bars, shadows and masks: images stretched by the toolkit.
#include <QImage>

namespace imagegen {

QImage ScrollBar();          // 12 x 32: thumb in the upper half, rail in the lower
QImage Shadow();             // 420 x 420
QImage MenuFrame();          // 154 x 56, stretch margins 8,4,8,12
QImage MenuSeparator();      // 160 x 20
QImage MenuItemBackground(); // 320 x 30
QImage ProgressBar();        // 6 x 6
QImage ProgressTrack();      // 6 x 6
// A round alpha mask: every channel, alpha included, holds the coverage of a
// circle filling the square, so any channel can serve as the mask.
QImage RoundMask(int size);

}  // namespace imagegen
