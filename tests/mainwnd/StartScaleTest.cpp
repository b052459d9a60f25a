// The whole-window scale chosen at start for screens smaller than the window.
#include <gtest/gtest.h>

#include "app/StartScale.h"

namespace {

TEST(StartScale, FitsTheWindowIntoTheAvailableArea) {
    struct Row {
        QSize available;
        double scale;
    } rows[] = {
        {{1920, 1050}, 1.0},  // larger: never enlarged
        {{1340, 826}, 1.0},   // exact
        {{1280, 690}, 0.83},  // 1280 x 720 under a 30 pixel panel: the height decides
        {{1024, 738}, 0.76},  // 1024 x 768: the width decides
        {{0, 0}, 1.0},        // no screen
    };
    for (const Row& row : rows) {
        double scale = StartScale::FitScale(row.available, StartScale::kMainWindow);
        EXPECT_DOUBLE_EQ(scale, row.scale) << row.available.width() << "x" << row.available.height();
        EXPECT_LE(int(StartScale::kMainWindow.height() * scale), row.available.height() ? row.available.height() : 826);
    }
}

}  // namespace
