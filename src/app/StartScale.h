#pragma once
// The whole-window scale chosen at start. Qt fixes its scale factor when the
// application is made, so a screen whose available area (panels excluded) is
// smaller than the main window is measured first, with a short-lived
// application, and the program then runs at a factor that fits
// (QT_SCALE_FACTOR): painting, hit-testing, popups and fonts all follow it,
// while the layouts keep their coordinates. Larger screens run at 1.
#include <QRect>
#include <QSize>

class StartScale {
public:
    // The main window's size in its layout.
    static constexpr QSize kMainWindow{1340, 826};

    // The factor (at most 1, in steps of 1/100, rounded down) at which
    // `window` fits `available`; 1 for an empty area.
    static double FitScale(const QSize& available, const QSize& window);
    // Measures the screen and sets QT_SCALE_FACTOR when the window would not
    // fit. Does nothing when the player set a factor, or without a real display
    // (offscreen, minimal). Call before the program's QApplication is made.
    static void Choose(int argc, char** argv);
};
