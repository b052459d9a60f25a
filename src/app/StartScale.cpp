/*
 * Picks a scale below 1 when the screen is too small for the main window, and hands it to Qt
 * through the environment, which Qt reads as the real application is made.
 */
#include "app/StartScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/DebugOutput.h"

double StartScale::FitScale(const QSize& available, const QSize& window) {
    if (available.isEmpty() || window.isEmpty()) return 1.0;
    // The tighter side decides: 1280x720 against 1340x826 gives 0.955 and 0.871, so 0.87, and the
    // window is then about 719 high.
    double fit = std::min(double(available.width()) / window.width(), double(available.height()) / window.height());
    // Whole hundredths, rounded down, so that the scaled window never overhangs.
    return std::min(1.0, std::floor(fit * 100.0) / 100.0);
}

void StartScale::Choose(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return;
    QRect area;
    {
        // Its own copy of the arguments: Qt takes its options out of them.
        std::vector<char*> args(argv, argv + argc);
        args.push_back(nullptr);
        int count = argc;
        // Gone at the end of this block, as Qt allows one application object at a time; only the
        // copied rectangle outlives it.
        auto probe = std::make_unique<QGuiApplication>(count, args.data());
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
        if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    }
    double scale = FitScale(area.size(), kMainWindow);
    if (scale >= 1.0) return;
    platform::OutputDebugStringA("start scale: the available area is " + std::to_string(area.width()) + "x" +
                                 std::to_string(area.height()) + "; the window runs at " + std::to_string(scale));
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale, 'f', 2));
}
