// The real program on a real X server (Xvfb) under openbox, driven with X
// input (xdotool): closing windows through the window manager, Enter in the
// search box, a small screen with a panel, maximise and restore, the tray
// menu in the corner and a second start while minimised.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "DesktopFixture.h"

namespace {

constexpr Spot kFirstTileSwitch{227, 392};  // "btn_turnon" of the first tile
constexpr Spot kThirdTileSwitch{707, 392};   // and of the third (no conflict with the first)
constexpr Spot kStartButton{1173, 730};     // "mod_btn_start"
constexpr Spot kSearchBox{882, 102};        // "edit_search"
constexpr Spot kMaxButton{1284, 31};        // "btn_max", and "btn_restore" in its place
constexpr Spot kMinButton{1254, 31};        // "btn_min"
constexpr Spot kCaption{600, 30};           // the title bar, away from its controls
constexpr Spot kTileArea{24, 199};          // the tile view's top-left corner

// A spot of the layout in a window of `width` x `height` that draws it at
// `scale`, centred (a maximised window), from the window's top-left corner.
Spot InWindow(Spot spot, double scale, int width, int height) {
    return {(width - int(1340 * scale)) / 2 + int(spot.x * scale), (height - int(826 * scale)) / 2 + int(spot.y * scale)};
}

TEST_F(DesktopTest, TheWindowManagersCloseTakesTheWindowsOwnClosePath) {
    ASSERT_TRUE(StartDesktop());
    std::string main = StartProgram();
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(s_service->SetFault("delay:5000@/files/packages/*"));
    ASSERT_TRUE(Click(main, kFirstTileSwitch));
    ASSERT_TRUE(Click(main, kStartButton));
    std::string download = WaitWindow("^正在下载$");
    ASSERT_FALSE(download.empty()) << "no download window";

    // Alt+F4 during the slow download: the close button's way, the window hides.
    ASSERT_TRUE(Key(download, "alt+F4"));
    EXPECT_TRUE(WaitGone("^正在下载$"));
    EXPECT_FALSE(m_desktop->FindWindows("^KZDNFBox$").empty()) << "the program ended";

    // The main window is usable again: a second patch turns on, and the same
    // window comes back for a second apply once the first download has ended
    // behind it. The first package is on disk by then and is not fetched again;
    // the second one is slowed down so that the window stays up to be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(6000));
    ASSERT_TRUE(s_service->SetFault("delay:3000@/files/packages/*"));
    ASSERT_TRUE(Click(main, kThirdTileSwitch));
    ASSERT_TRUE(Click(main, kStartButton));
    EXPECT_FALSE(WaitWindow("^正在下载$").empty()) << "the download window did not come back";
    s_service->ClearFaults();

    // Alt+F4 on the completion message is its close button: nothing is opened.
    std::string done = WaitWindow("^下载成功$", 60000);
    ASSERT_FALSE(done.empty()) << "no completion message";
    ASSERT_TRUE(Key(done, "alt+F4"));
    EXPECT_TRUE(WaitGone("^下载成功$"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(m_desktop->FindWindows("^无法打开$").empty()) << "the output folder was to be opened";
    EXPECT_FALSE(m_desktop->FindWindows("^KZDNFBox$").empty());
}

// At 1:1, and drawn at a factor on a small screen, where keys pass through
// the view that scales the window.
TEST_F(DesktopTest, EnterInTheSearchBoxSearches) {
    const DesktopOptions screens[] = {{}, {.width = 1280, .height = 720, .topMargin = 30}};
    for (const DesktopOptions& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        for (auto& p : m_programs) p->Stop();
        m_programs.clear();
        if (m_desktop) m_desktop->Stop();
        ASSERT_TRUE(StartDesktop(screen));
        std::string main = StartProgram();
        ASSERT_FALSE(main.empty());
        auto g = m_desktop->Geometry(main);
        ASSERT_TRUE(g);
        const double scale = g->width / 1340.0;
        auto tiles = [&] {
            return Pixels(g->x + int(kTileArea.x * scale), g->y + int(kTileArea.y * scale), int(960 * scale),
                          int(480 * scale));
        };
        // Settled: icons arrive for a moment after the window shows.
        std::string before;
        ASSERT_TRUE(WaitUntil([&] {
            std::string now = tiles();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            before = tiles();
            return !before.empty() && now == before;
        }));
        ASSERT_TRUE(Click(main, {int(kSearchBox.x * scale), int(kSearchBox.y * scale)}));
        ASSERT_TRUE(m_desktop->X("xdotool type --delay 20 zzqqxx").has_value());
        EXPECT_EQ(tiles(), before) << "typing alone searched";
        ASSERT_TRUE(m_desktop->X("xdotool key Return").has_value());
        EXPECT_TRUE(WaitUntil([&] { return tiles() != before; })) << "Enter did not search";
    }
}

// On a screen smaller than the window the whole window is drawn at a factor
// that fits the work area (panel excluded); clicks land on the scaled controls.
TEST_F(DesktopTest, ASmallScreenWithATopPanelDrawsTheWholeWindowInsideTheWorkArea) {
    ASSERT_TRUE(StartDesktop({.width = 1280, .height = 720, .topMargin = 30}));
    auto area = m_desktop->WorkArea();
    ASSERT_TRUE(area);
    ASSERT_EQ(area->y, 30);
    std::string main = StartProgram();
    ASSERT_FALSE(main.empty());
    auto inside = [&](const WindowGeometry& g) {
        return g.x >= area->x && g.y >= area->y && g.x + g.width <= area->x + area->width &&
               g.y + g.height <= area->y + area->height;
    };
    auto g = m_desktop->Geometry(main);
    ASSERT_TRUE(g);
    EXPECT_TRUE(inside(*g)) << g->x << "," << g->y << " " << g->width << "x" << g->height;
    const double scale = g->width / 1340.0;
    EXPECT_NEAR(scale, 690.0 / 826.0, 0.011);
    EXPECT_NEAR(g->height, 826 * scale, 2);
    auto at = [&](Spot spot) { return Spot{int(spot.x * scale), int(spot.y * scale)}; };

    // Maximise fills the work area, the layout drawn at the same factor in
    // its middle; the restore button there brings the window back.
    ASSERT_TRUE(Click(main, at(kMaxButton)));
    std::optional<WindowGeometry> zoomed;
    EXPECT_TRUE(WaitUntil([&] {
        zoomed = m_desktop->Geometry(main);
        return zoomed && zoomed->x == area->x && zoomed->y == area->y && zoomed->width == area->width &&
               zoomed->height == area->height;
    }, 5000)) << "maximise did not fill the work area";
    ASSERT_TRUE(zoomed);
    ASSERT_TRUE(Click(main, InWindow(kMaxButton, scale, zoomed->width, zoomed->height)));
    EXPECT_TRUE(WaitUntil([&] {
        auto now = m_desktop->Geometry(main);
        return now && now->x == g->x && now->y == g->y && now->width == g->width && now->height == g->height;
    }, 5000)) << "restore did not return";

    // Hit-testing follows the factor: a tile's switch, then the start button.
    ASSERT_TRUE(Click(main, at(kFirstTileSwitch)));
    ASSERT_TRUE(Click(main, at(kStartButton)));
    EXPECT_FALSE(WaitWindow("^下载成功$", 60000).empty()) << "the scaled controls did not take the clicks";
}

// Maximise is the window manager's: the window fills the work area and draws
// its whole layout at the factor that fits, in its middle; restore brings back
// 1:1 and the place it had.
TEST_F(DesktopTest, MaximiseFillsTheWorkAreaScaledAndRestoreReturns) {
    ASSERT_TRUE(StartDesktop({.width = 1920, .height = 1080, .topMargin = 40}));
    std::string main = StartProgram();
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(m_desktop->X("xdotool windowmove --sync " + main + " 20 60"));
    auto before = m_desktop->Geometry(main);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->width, 1340);
    auto area = m_desktop->WorkArea();
    ASSERT_TRUE(area);
    // 1920 x 1040: the height decides, 1040 / 826 rounded down to 1.25.
    auto filled = [&] {
        auto g = m_desktop->Geometry(main);
        return g && g->x == area->x && g->y == area->y && g->width == area->width && g->height == area->height;
    };
    auto atStart = [&] {
        auto g = m_desktop->Geometry(main);
        return g && g->x == before->x && g->y == before->y && g->width == 1340 && g->height == 826;
    };
    auto zoomed = [&](Spot spot) { return InWindow(spot, 1.25, area->width, area->height); };
    // The buttons: maximise, then restore in its place.
    ASSERT_TRUE(Click(main, kMaxButton));
    EXPECT_TRUE(WaitUntil(filled, 5000)) << "maximise did not fill the work area";
    ASSERT_TRUE(Click(main, zoomed(kMaxButton)));
    EXPECT_TRUE(WaitUntil(atStart, 5000)) << "restore did not return";
    // The caption's double-click does the same.
    ASSERT_TRUE(m_desktop->X("xdotool mousemove --sync --window " + main + " " + std::to_string(kCaption.x) + " " +
                             std::to_string(kCaption.y) + " click --repeat 2 --delay 80 1"));
    EXPECT_TRUE(WaitUntil(filled, 5000)) << "double-click did not maximise";
    auto now = m_desktop->Geometry(main);
    ASSERT_TRUE(now);
    ASSERT_TRUE(m_desktop->X("xdotool mousemove --sync " + std::to_string(now->x + zoomed(kCaption).x) + " " +
                             std::to_string(now->y + zoomed(kCaption).y) + " click --repeat 2 --delay 80 1"));
    EXPECT_TRUE(WaitUntil(atStart, 5000)) << "double-click did not restore";
}

TEST_F(DesktopTest, TheTrayMenuInTheBottomRightCornerStaysOnTheScreen) {
    ASSERT_TRUE(StartDesktop({.width = 1280, .height = 1024, .tray = true}));
    std::string main = StartProgram();
    ASSERT_FALSE(main.empty());
    const pid_t pid = m_programs.front()->Pid();
    // The icon: the program's small window that the tray host embeds.
    std::optional<WindowGeometry> icon;
    WaitUntil([&] {
        auto out = m_desktop->X("xdotool search --pid " + std::to_string(pid) + " --onlyvisible ''");
        std::istringstream lines(out.value_or(""));
        for (std::string id; std::getline(lines, id);) {
            auto g = m_desktop->Geometry(id);
            if (g && g->width <= 48 && g->height <= 48 && g->x > 1280 - 64 && g->y > 1024 - 64) icon = g;
        }
        return icon.has_value();
    });
    ASSERT_TRUE(icon) << "no tray icon in the corner";
    ASSERT_TRUE(m_desktop->X("xdotool mousemove --sync " + std::to_string(icon->x + icon->width / 2) + " " +
                             std::to_string(icon->y + icon->height / 2) + " click 3"));
    // The menu: a new window of the program, wholly on the screen.
    std::optional<WindowGeometry> menu;
    WaitUntil([&] {
        auto out = m_desktop->X("xdotool search --pid " + std::to_string(pid) + " --onlyvisible ''");
        std::istringstream lines(out.value_or(""));
        for (std::string id; std::getline(lines, id);) {
            if (id == main) continue;
            auto g = m_desktop->Geometry(id);
            if (g && g->width >= 100 && g->height >= 50 && g->width < 500 && g->height < 300) menu = g;
        }
        return menu.has_value();
    });
    ASSERT_TRUE(menu) << "no tray menu";
    EXPECT_GE(menu->x, 0);
    EXPECT_GE(menu->y, 0);
    EXPECT_LE(menu->x + menu->width, 1280);
    EXPECT_LE(menu->y + menu->height, 1024);
    m_desktop->X("xdotool key Escape");
}

// With or without the startup id a launcher gives it (DESKTOP_STARTUP_ID), a
// second start brings the minimised window back, and it is the active one.
TEST_F(DesktopTest, ASecondStartBringsBackAMinimisedWindow) {
    ASSERT_TRUE(StartDesktop());
    std::string main = StartProgram();
    ASSERT_FALSE(main.empty());
    for (const char* startupId : {"", "kzlaunch;1;2_TIME0"}) {
        SCOPED_TRACE(startupId);
        ASSERT_TRUE(Click(main, kMinButton));
        ASSERT_TRUE(WaitUntil([&] { return m_desktop->IsMinimised(main); }, 5000)) << "not minimised";

        ChildProcess second;
        ASSERT_TRUE(second.Start({(m_dirs.path() / "bin" / "kzdnfbox").string()},
                                 ProgramEnvironment({{"DESKTOP_STARTUP_ID", startupId}})));
        EXPECT_EQ(second.Wait(30000), 0);
        EXPECT_TRUE(WaitUntil([&] { return !m_desktop->IsMinimised(main); }, 5000)) << "still minimised";
        EXPECT_TRUE(WaitUntil([&] {
            auto active = m_desktop->X("xdotool getactivewindow");
            return active && std::stoul(*active) == std::stoul(main);
        }, 5000)) << "not the active window";
        EXPECT_FALSE(m_desktop->FindWindows("^KZDNFBox$").empty());
    }
}

}  // namespace
