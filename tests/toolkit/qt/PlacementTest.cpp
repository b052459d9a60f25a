// Where popups and windows go on a screen: a menu at the bottom-right corner
// opens up and left, a tooltip near the bottom edge goes above the cursor,
// a window keeps its title bar inside the area, and a window larger than the
// area is drawn at a factor that fits it; maximised, at the size it is given.
#include <gtest/gtest.h>

#include <QScreen>
#include <pugixml.hpp>
#include <vector>

#include "ToolkitQtEnv.h"
#include "toolkit/qt/PopupPlacement.h"
#include "toolkit/qt/WinMsg.h"
#include "toolkit/qt/SHostWnd.h"

namespace {

const QRect kArea(0, 30, 1280, 690);  // a 1280 x 720 screen under a 30 pixel panel

TEST(PopupPlacement, StaysOnTheScreenFlippingAtTheEdges) {
    struct Row {
        const char* what;
        QPoint at;
        QSize size;
        QPoint flipTo;
        QPoint want;
    } rows[] = {
        {"fits", {100, 100}, {150, 80}, {100, 100}, {100, 100}},
        {"bottom-right corner menu", {1275, 715}, {150, 80}, {1275, 715}, {1125, 635}},
        {"right edge", {1200, 100}, {150, 80}, {1200, 100}, {1050, 100}},
        {"tooltip at the bottom goes above the cursor", {600, 718}, {200, 40}, {600, 700}, {600, 660}},
        {"drop-down flips above its control", {10, 700}, {184, 140}, {194, 672}, {10, 532}},
        {"no room either side: pushed inside", {10, 40}, {1000, 700}, {10, 40}, {10, 30}},
        {"left of the area", {-50, 300}, {100, 50}, {-50, 300}, {0, 300}},
    };
    for (const Row& row : rows) EXPECT_EQ(soui::PlacePopup(row.at, row.size, kArea, row.flipTo), row.want) << row.what;
    EXPECT_EQ(soui::PlacePopup({5000, 5000}, {10, 10}, QRect()), QPoint(5000, 5000)) << "no screen";
}

TEST(HostWindowPlacement, TheTopLeftCornerStaysInTheAvailableArea) {
    struct Row {
        const char* what;
        QPoint pos;
        QSize size;
        QPoint want;
    } rows[] = {
        {"inside", {100, 100}, {400, 300}, {100, 100}},
        {"centred window larger than the area", {-30, -38}, {1340, 826}, {0, 30}},
        {"under the panel", {100, 0}, {400, 300}, {100, 30}},
        {"past the bottom-right", {1200, 700}, {400, 300}, {880, 420}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(soui::SHostWnd::KeepTopLeftInside(row.pos, row.size, kArea), row.want) << row.what;
}

}  // namespace

TEST(HostWindowScale, AWindowLargerThanTheAreaIsDrawnAtAFactorThatFits) {
    struct Row {
        const char* what;
        QSize available;
        QSize window;
        double want;
    } rows[] = {
        {"fits: drawn 1:1", {1920, 1040}, {1340, 826}, 1.0},
        {"exactly fits", {1340, 826}, {1340, 826}, 1.0},
        {"1280 x 720 under a panel: the height decides", {1280, 690}, {1340, 826}, 0.83},
        {"1366 x 768 under a panel", {1366, 740}, {1340, 826}, 0.89},
        {"narrow: the width decides", {1000, 1000}, {1340, 826}, 0.74},
        {"no area known", {}, {1340, 826}, 1.0},
    };
    for (const Row& row : rows) {
        const double scale = soui::SHostWnd::FitScale(row.available, row.window);
        EXPECT_DOUBLE_EQ(scale, row.want) << row.what;
        // Rounded down: the drawn window never overhangs.
        if (!row.available.isEmpty()) {
            EXPECT_LE(int(row.window.width() * scale), row.available.width()) << row.what;
            EXPECT_LE(int(row.window.height() * scale), row.available.height()) << row.what;
        }
    }
}

namespace {

// A fixed-size window that can be maximised, recording what it is told.
class ZoomingWnd : public soui::SHostWnd {
public:
    bool CanZoom() const override { return true; }
    std::vector<int> sizes;

protected:
    void OnSize(int type, const QSize&) override { sizes.push_back(type); }
};

}  // namespace

// Maximise is the window system's state: the fixed size is lifted, the window
// takes the size it is given and draws its whole layout centred at the factor
// that fits; restore makes it fixed at its layout's size again, where it was.
// A state the window system changes itself is followed the same way.
TEST(HostWindowZoom, MaximiseTakesTheGivenSizeAndDrawsTheLayoutCentred) {
    kztest::App();
    pugi::xml_document doc;
    doc.load_string("<SOUI width=\"400\" height=\"300\" resizable=\"0\"><root colorBkgnd=\"#232324\"/></SOUI>");
    struct Row {
        const char* way;
        bool ownState;  // the window system maximises and restores, not the window
    };
    for (const Row& row : {Row{"the window's buttons", false}, Row{"the window system", true}}) {
        SCOPED_TRACE(row.way);
        ZoomingWnd wnd;
        ASSERT_TRUE(wnd.CreateFromXml(doc.document_element()));
        ASSERT_TRUE(kztest::ShowAndWait(wnd));
        wnd.move(30, 40);
        const QPoint normalAt = wnd.pos();
        if (row.ownState) wnd.showMaximized();
        else wnd.ShowWindow(soui::SW_MAXIMIZE);
        const QSize area = wnd.screen()->availableGeometry().size();
        QTRY_COMPARE_WITH_TIMEOUT(wnd.size(), area, 5000);
        EXPECT_TRUE(wnd.IsZoomed());
        EXPECT_EQ(wnd.maximumWidth(), QWIDGETSIZE_MAX) << "the fixed size is lifted";
        EXPECT_DOUBLE_EQ(wnd.Scale(), soui::SHostWnd::FitScale(area, QSize(400, 300), 4.0));
        const QRect drawn = wnd.LayoutArea();
        EXPECT_EQ(drawn.size(), QSize(int(400 * wnd.Scale()), int(300 * wnd.Scale())));
        EXPECT_EQ(drawn.center().x(), wnd.rect().center().x());
        ASSERT_FALSE(wnd.sizes.empty());
        EXPECT_EQ(wnd.sizes.back(), soui::SIZE_MAXIMIZED);

        if (row.ownState) wnd.showNormal();
        else wnd.ShowWindow(soui::SW_RESTORE);
        QTRY_COMPARE_WITH_TIMEOUT(wnd.size(), QSize(400, 300), 5000);
        EXPECT_FALSE(wnd.IsZoomed());
        EXPECT_EQ(wnd.maximumSize(), QSize(400, 300)) << "fixed again";
        EXPECT_DOUBLE_EQ(wnd.Scale(), 1.0);
        EXPECT_EQ(wnd.LayoutArea(), wnd.rect());
        if (!row.ownState) {
            EXPECT_EQ(wnd.pos(), normalAt);
        }
        EXPECT_EQ(wnd.sizes.back(), soui::SIZE_RESTORED);
    }
}
