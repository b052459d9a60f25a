// The real program on a real Wayland compositor (sway, headless) on Qt's
// wayland plugin, driven with the compositor's own pointer and keyboard: the
// caption drags the window every time, maximise and restore are the
// compositor's, a second start with its launcher's token brings the window
// forward, dialogs open with the focus and give it back, and a scale change
// fits the window again. Every rectangle is the compositor's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "DesktopSession.h"
#include "WaylandSession.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLayoutWidth = 1340, kLayoutHeight = 826;
// Places in the main window's layout, from its top-left corner.
struct Spot {
    int x, y;
};
constexpr Spot kMaxButton{1284, 31};   // "btn_max", and "btn_restore" in its place
constexpr Spot kCaption{600, 30};      // the title bar, away from its controls
constexpr Spot kDisclaimer{1233, 786}; // "mod_btn_state"
constexpr Spot kStartButton{1173, 730}; // "mod_btn_start"
constexpr Spot kFirstTilePicture{120, 280};  // the first tile's picture, which has a tip
constexpr Spot kCloseButton{1314, 31};         // "btn_close"

class WaylandDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!WaylandSession::WhyUnavailable().empty()) return;
        s_service = std::make_unique<service::testing::RunningService>();
        ASSERT_TRUE(s_service->Start()) << s_service->error();
    }
    static void TearDownTestSuite() { s_service.reset(); }

    void SetUp() override {
        const std::string why = WaylandSession::WhyUnavailable();
        if (!why.empty()) GTEST_SKIP() << "no Wayland desktop here: " << why;
        ASSERT_TRUE(s_service);
        m_session = std::make_unique<WaylandSession>();
        ASSERT_TRUE(m_session->Start()) << m_session->error();
    }

    void TearDown() override {
        if (HasFailure() && m_session) {
            const char* dir = std::getenv("KZ_SCREENSHOT_DIR");
            fs::path folder = dir && *dir ? fs::path(dir) : fs::current_path() / "desktop-failures";
            auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            fs::path file = folder / ("wayland-" + std::string(info->name()) + ".png");
            if (m_session->SaveScreenshot(file)) std::cerr << "screenshot: " << file << "\n";
            std::ifstream log(m_dirs.path() / "program.log");
            std::cerr << "program output:\n" << log.rdbuf() << "\n";
        }
        for (auto& p : m_programs) p->Stop();
        m_programs.clear();
        if (m_session) m_session->Stop();
        if (s_service) s_service->ClearFaults();
    }

    std::map<std::string, std::string> ProgramEnvironment(const std::map<std::string, std::string>& extra = {}) const {
        const platform::Settings s = s_service->Settings();
        const fs::path root = m_dirs.path();
        std::map<std::string, std::string> env{{"WAYLAND_DISPLAY", m_session->WaylandDisplay()},
                {"QT_QPA_PLATFORM", "wayland"},
                {"DISPLAY", ""},
                {"QT_SCALE_FACTOR", ""},
                {"XDG_ACTIVATION_TOKEN", ""},
                {"DESKTOP_STARTUP_ID", ""},
                {"KZDNFBOX_DEBUG", "1"},
                {"DBUS_SESSION_BUS_ADDRESS", ""},
                {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                {"HOME", (root / "home").string()},
                {"XDG_CONFIG_HOME", (root / "config").string()},
                {"XDG_DATA_HOME", (root / "data").string()},
                {"XDG_CACHE_HOME", (root / "cache").string()},
                {"XDG_STATE_HOME", (root / "state").string()},
                {"KZDNFBOX_CATALOGUE_URL", s.catalogue_url},
                {"KZDNFBOX_GAMEPATH_URL", s.gamepath_url},
                {"KZDNFBOX_REPORT_HOST", s.report_host},
                {"KZDNFBOX_SIGNING_KEY", s.signing_key},
                {"KZDNFBOX_CA_FILE", s.ca_file},
                {"KZDNFBOX_REGISTRY_FILE", (root / "registry.reg").string()},
                {"KZDNFBOX_WINEPREFIX", (root / "prefix").string()}};
        for (const auto& [key, value] : extra) env[key] = value;
        return env;
    }

    // Starts a copy of the program and waits for its main window; the window, or nullopt.
    std::optional<SwayWindow> StartProgram() {
        const fs::path root = m_dirs.path();
        fs::create_directories(root / "runtime");
        ::chmod((root / "runtime").c_str(), 0700);
        fs::create_directories(root / "bin");
        if (!fs::exists(root / "bin" / "kzdnfbox")) fs::copy_file(KZ_PROGRAM_EXE, root / "bin" / "kzdnfbox");
        // The first start's notice on usage reports has been seen.
        fs::create_directories(root / "state" / "kzdnfbox");
        std::ofstream(root / "state" / "kzdnfbox" / "reports-notice-shown").flush();
        auto program = std::make_unique<ChildProcess>();
        if (!program->Start({(root / "bin" / "kzdnfbox").string()}, ProgramEnvironment(), -1,
                            (root / "program.log").string())) {
            ADD_FAILURE() << "the program does not start";
            return std::nullopt;
        }
        m_programs.push_back(std::move(program));
        auto main = WaitWindow("KZDNFBox", 60000);
        if (!main) ADD_FAILURE() << "no main window";
        // Settled: mapped at its size, with the first page's answer in.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return m_session->Window("KZDNFBox");
    }

    std::optional<SwayWindow> WaitWindow(const std::string& title, int ms = 20000) {
        std::optional<SwayWindow> found;
        WaitUntil([&] { return (found = m_session->Window(title)).has_value(); }, ms);
        return found;
    }
    // Waits until the main window's rectangle passes `check`; the last one seen.
    std::optional<SwayWindow> WaitMain(const std::function<bool(const SwayWindow&)>& check, int ms = 5000) {
        std::optional<SwayWindow> last;
        WaitUntil([&] { return (last = m_session->Window("KZDNFBox")) && check(*last); }, ms);
        return last;
    }
    // A spot of the layout inside `w`, drawn at `scale` and centred in it.
    static Spot At(const SwayWindow& w, Spot spot, double scale = 1.0) {
        const int left = (w.width - int(kLayoutWidth * scale)) / 2, top = (w.height - int(kLayoutHeight * scale)) / 2;
        return {w.x + left + int(spot.x * scale), w.y + top + int(spot.y * scale)};
    }

    static inline std::unique_ptr<service::testing::RunningService> s_service;
    testsupport::TempDir m_dirs;
    std::unique_ptr<WaylandSession> m_session;
    std::vector<std::unique_ptr<ChildProcess>> m_programs;
};

std::string Describe(const SwayWindow& w) {
    return std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.width) + "x" +
           std::to_string(w.height) + (w.fullscreen ? " full screen" : "") + (w.focused ? " focused" : "");
}

// The window manager carries the move; the caption's release never arrives,
// and still every drag moves the window, by about the way the pointer went.
TEST_F(WaylandDesktopTest, EveryCaptionDragMovesTheWindow) {
    auto main = StartProgram();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->width, kLayoutWidth);
    EXPECT_EQ(main->height, kLayoutHeight);
    EXPECT_TRUE(main->floating) << "a fixed-size window floats";
    const Spot moves[] = {{-120, -60}, {150, 40}, {-60, 90}};
    for (const Spot& by : moves) {
        SCOPED_TRACE(std::to_string(by.x) + "," + std::to_string(by.y));
        auto before = m_session->Window("KZDNFBox");
        ASSERT_TRUE(before);
        const Spot from = At(*before, kCaption);
        ASSERT_TRUE(m_session->Drag(from.x, from.y, from.x + by.x, from.y + by.y));
        // Moved the way the pointer went, less what it took to start (a few pixels).
        auto moved = [&](const SwayWindow& w) {
            const int dx = w.x - before->x, dy = w.y - before->y;
            return std::abs(dx - by.x) <= 20 && std::abs(dy - by.y) <= 20 && (dx != 0 || dy != 0);
        };
        auto after = WaitMain(moved);
        ASSERT_TRUE(after);
        EXPECT_TRUE(moved(*after)) << Describe(*before) << " -> " << Describe(*after);
        EXPECT_EQ(after->width, kLayoutWidth);
    }
}

// Maximise is the compositor's (sway refuses the maximised state, so the
// window takes the whole output instead), the layout is drawn at the factor
// that fits it, and restore goes back to the rectangle the window had; the
// caption's double-click does the same.
TEST_F(WaylandDesktopTest, MaximiseFillsTheOutputAndRestoreReturns) {
    auto main = StartProgram();
    ASSERT_TRUE(main);
    // Away from the centre first: restore must bring back this place, not a computed one.
    const Spot from = At(*main, kCaption);
    ASSERT_TRUE(m_session->Drag(from.x, from.y, from.x - 200, from.y - 100));
    auto before = WaitMain([&](const SwayWindow& w) { return w.x != main->x; });
    ASSERT_TRUE(before);
    auto output = m_session->OutputSize();
    ASSERT_TRUE(output);
    auto filled = [&](const SwayWindow& w) {
        return w.x == 0 && w.y == 0 && w.width == output->first && w.height == output->second;
    };
    auto back = [&](const SwayWindow& w) {
        return w.x == before->x && w.y == before->y && w.width == kLayoutWidth && w.height == kLayoutHeight &&
               !w.fullscreen;
    };
    // 1920 x 1080 over 1340 x 826: the height decides, 1.30.
    const double zoom = std::floor(std::min(double(output->first) / kLayoutWidth, double(output->second) / kLayoutHeight) * 100) / 100;
    struct Way {
        const char* name;
        bool doubleClick;
    };
    for (const Way& way : {Way{"buttons", false}, Way{"double-click", true}}) {
        SCOPED_TRACE(way.name);
        auto now = m_session->Window("KZDNFBox");
        ASSERT_TRUE(now);
        const Spot maxAt = At(*now, way.doubleClick ? kCaption : kMaxButton);
        ASSERT_TRUE(way.doubleClick ? m_session->DoubleClick(maxAt.x, maxAt.y) : m_session->Click(maxAt.x, maxAt.y));
        auto zoomed = WaitMain(filled);
        ASSERT_TRUE(zoomed);
        ASSERT_TRUE(filled(*zoomed)) << Describe(*zoomed);
        // The restore button is where the scaled layout puts it.
        const Spot restoreAt = At(*zoomed, way.doubleClick ? kCaption : kMaxButton, zoom);
        ASSERT_TRUE(way.doubleClick ? m_session->DoubleClick(restoreAt.x, restoreAt.y)
                                    : m_session->Click(restoreAt.x, restoreAt.y));
        auto restored = WaitMain(back);
        ASSERT_TRUE(restored);
        EXPECT_TRUE(back(*restored)) << Describe(*restored) << ", was " << Describe(*before);
    }
}

// With the token its launcher gave it, a second start brings the first
// window forward (here from another workspace) and ends with 0; the window
// keeps its rectangle.
TEST_F(WaylandDesktopTest, ASecondStartWithItsLaunchersTokenBringsTheWindowForward) {
    auto main = StartProgram();
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_session->Sway("workspace 2"));
    ASSERT_TRUE(WaitUntil([&] { return m_session->FocusedWorkspace() == "2"; }));
    const std::string token = m_session->NewActivationToken();
    ASSERT_FALSE(token.empty());
    ChildProcess second;
    ASSERT_TRUE(second.Start({(m_dirs.path() / "bin" / "kzdnfbox").string()},
                             ProgramEnvironment({{"XDG_ACTIVATION_TOKEN", token}})));
    EXPECT_EQ(second.Wait(30000), 0);
    auto front = WaitMain([](const SwayWindow& w) { return w.focused; });
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->focused) << "the window did not come forward";
    EXPECT_EQ(m_session->FocusedWorkspace(), main->workspace);
    EXPECT_EQ(front->x, main->x);
    EXPECT_EQ(front->width, kLayoutWidth);
}

// A dialog opens as a dialog of the main window: on its workspace, floating,
// wholly on the output (where over it is the compositor's choice: sway
// centres dialogs on the output, GNOME and KDE over their parent), with the
// focus; Escape closes it and the focus goes back to the main window.
TEST_F(WaylandDesktopTest, ADialogOpensWithTheFocusAndEscapeGivesItBack) {
    auto main = StartProgram();
    ASSERT_TRUE(main);
    const Spot from = At(*main, kCaption);
    ASSERT_TRUE(m_session->Drag(from.x, from.y, from.x - 250, from.y - 90));
    auto moved = WaitMain([&](const SwayWindow& w) { return w.x != main->x; });
    ASSERT_TRUE(moved);
    auto output = m_session->OutputSize();
    ASSERT_TRUE(output);
    const Spot button = At(*moved, kDisclaimer);
    ASSERT_TRUE(m_session->Click(button.x, button.y));
    std::optional<SwayWindow> dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = m_session->Window("免责声明")) && dialog->focused; }))
        << (dialog ? "the dialog has no focus" : "no dialog");
    EXPECT_EQ(dialog->pid, moved->pid);
    EXPECT_TRUE(dialog->floating);
    EXPECT_EQ(dialog->workspace, moved->workspace);
    EXPECT_GE(dialog->x, 0);
    EXPECT_GE(dialog->y, 0);
    EXPECT_LE(dialog->x + dialog->width, output->first) << Describe(*dialog);
    EXPECT_LE(dialog->y + dialog->height, output->second) << Describe(*dialog);
    // The focus is the dialog's alone.
    EXPECT_FALSE(m_session->Window("KZDNFBox")->focused);
    ASSERT_TRUE(m_session->Key("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return !m_session->Window("免责声明"); }, 5000)) << "Escape did not close it";
    auto after = WaitMain([](const SwayWindow& w) { return w.focused; });
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->focused) << "the focus did not come back";
    EXPECT_EQ(after->x, moved->x) << "the main window moved";
}

// The toast (the game runs when apply is pressed) is a popup of the main
// window: it shows over the middle of the window wherever that is, not in the
// middle of the output as a window of its own would.
TEST_F(WaylandDesktopTest, TheToastShowsOverTheMiddleOfItsWindow) {
    const fs::path game = m_dirs.path() / "game" / "DNF.exe";
    fs::create_directories(game.parent_path());
    fs::copy_file("/bin/sleep", game);
    ChildProcess running;
    ASSERT_TRUE(running.Start({game.string(), "120"}, {}));
    auto main = StartProgram();
    ASSERT_TRUE(main);
    // Down and right: the window's middle and the output's are far apart.
    const Spot from = At(*main, kCaption);
    ASSERT_TRUE(m_session->Drag(from.x, from.y, from.x + 260, from.y + 140));
    auto moved = WaitMain([&](const SwayWindow& w) { return w.x > main->x + 200; });
    ASSERT_TRUE(moved);
    auto output = m_session->OutputSize();
    ASSERT_TRUE(output);
    const Spot overWindow{moved->x + moved->width / 2, moved->y + moved->height / 2};
    const Spot overOutput{output->first / 2, output->second / 2};
    ASSERT_GT(std::abs(overWindow.y - overOutput.y), 60);
    auto band = [&](Spot centre) { return m_session->Pixels(centre.x - 150, centre.y - 12, 300, 24); };
    // Settled: icons arrive for a moment after the window shows.
    std::string windowBefore, outputBefore;
    ASSERT_TRUE(WaitUntil([&] {
        const std::string now = band(overWindow);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        windowBefore = band(overWindow);
        outputBefore = band(overOutput);
        return !windowBefore.empty() && now == windowBefore;
    }));
    const Spot start = At(*moved, kStartButton), rest = At(*moved, kCaption);
    ASSERT_TRUE(m_session->Click(start.x, start.y));
    ASSERT_TRUE(m_session->MoveTo(rest.x, rest.y));  // no control under the pointer lights up
    EXPECT_TRUE(WaitUntil([&] { return band(overWindow) != windowBefore; }, 5000)) << "no toast over the window";
    EXPECT_EQ(band(overOutput), outputBefore) << "something showed in the middle of the output";
    // A click on it takes it away.
    ASSERT_TRUE(m_session->Click(overWindow.x, overWindow.y));
    ASSERT_TRUE(m_session->MoveTo(rest.x, rest.y));
    EXPECT_TRUE(WaitUntil([&] { return band(overWindow) == windowBefore; }, 5000)) << "the toast stayed";
    // Again, and Escape takes it away: the popup has the keys while it shows.
    ASSERT_TRUE(m_session->Click(start.x, start.y));
    ASSERT_TRUE(m_session->MoveTo(rest.x, rest.y));
    ASSERT_TRUE(WaitUntil([&] { return band(overWindow) != windowBefore; }, 5000)) << "no second toast";
    ASSERT_TRUE(m_session->Key("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return band(overWindow) == windowBefore; }, 3000)) << "Escape left the toast";
    running.Stop();
}

// A tip is a popup of its window, under the pointer (18 pixels lower), not
// a window of its own that the compositor would put elsewhere.
TEST_F(WaylandDesktopTest, ATipShowsUnderThePointer) {
    auto main = StartProgram();
    ASSERT_TRUE(main);
    const Spot tile = At(*main, kFirstTilePicture), rest = At(*main, kCaption);
    // Inside the tile's picture, which the pointer's hover does not change.
    auto below = [&] { return m_session->Pixels(tile.x + 2, tile.y + 22, 60, 14); };
    std::string before;
    ASSERT_TRUE(m_session->MoveTo(rest.x, rest.y));
    ASSERT_TRUE(WaitUntil([&] {
        // Settled: icons arrive for a moment after the window shows.
        const std::string now = below();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        before = below();
        return !before.empty() && now == before;
    }));
    // Onto the tile in small steps: the tip follows the pointer and shows.
    ASSERT_TRUE(m_session->MoveTo(tile.x - 1, tile.y));
    ASSERT_TRUE(m_session->MoveTo(tile.x, tile.y));
    EXPECT_TRUE(WaitUntil([&] { return below() != before; }, 3000)) << "no tip under the pointer";
    EXPECT_EQ(m_session->Windows().size(), 1u) << "the tip became a window of its own";
    ASSERT_TRUE(m_session->MoveTo(rest.x, rest.y));
}

// A bare compositor has no tray host: the program makes no icon (and Qt
// warns of none), and the close button ends it rather than hiding the window
// in a tray that does not exist.
TEST_F(WaylandDesktopTest, WithoutATrayHostTheCloseButtonEndsTheProgram) {
    auto main = StartProgram();
    ASSERT_TRUE(main);
    const Spot close = At(*main, kCloseButton);
    ASSERT_TRUE(m_session->Click(close.x, close.y));
    EXPECT_EQ(m_programs.back()->Wait(15000), 0);
    EXPECT_TRUE(m_session->Windows().empty());
    const std::string log = testsupport::ReadFile(m_dirs.path() / "program.log");
    EXPECT_NE(log.find("no tray host runs"), std::string::npos);
    EXPECT_EQ(log.find("QSystemTrayIcon"), std::string::npos) << "Qt warned about the tray";
}

// The output's scale goes from 1 to 2 while the program runs: the window fits
// its smaller layout area again instead of keeping its old size.
TEST_F(WaylandDesktopTest, AScaleChangeFitsTheWindowAgain) {
    auto main = StartProgram();
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_session->Sway("output HEADLESS-1 scale 2"));
    auto output = m_session->OutputSize();
    ASSERT_TRUE(WaitUntil([&] { return (output = m_session->OutputSize()) && output->first < 1920; }));
    auto fits = [&](const SwayWindow& w) { return w.width <= output->first && w.height <= output->second; };
    auto fitted = WaitMain(fits);
    ASSERT_TRUE(fitted);
    EXPECT_TRUE(fits(*fitted)) << Describe(*fitted);
    EXPECT_NEAR(double(fitted->width) / fitted->height, double(kLayoutWidth) / kLayoutHeight, 0.01);
    // And back at 1, the whole layout at 1:1 again.
    ASSERT_TRUE(m_session->Sway("output HEADLESS-1 scale 1"));
    auto whole = WaitMain([](const SwayWindow& w) { return w.width == kLayoutWidth && w.height == kLayoutHeight; });
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, kLayoutWidth) << Describe(*whole);
}

}  // namespace
