#pragma once
// The fixture of the desktop tests: the stand-in service for the whole
// suite, a desktop per test, copies of the program started against both, and
// on failure a screenshot and the program's output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// Places in the main window's layout (1340 x 826), from its top-left corner.
struct Spot {
    int x, y;
};
constexpr int kMainTitleWait = 60000;

class DesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_service = std::make_unique<service::testing::RunningService>();
        ASSERT_TRUE(s_service->Start()) << s_service->error();
    }
    static void TearDownTestSuite() { s_service.reset(); }

    void TearDown() override {
        if (HasFailure() && m_desktop) {
            const char* dir = std::getenv("KZ_SCREENSHOT_DIR");
            fs::path folder = dir && *dir ? fs::path(dir) : fs::current_path() / "desktop-failures";
            auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            fs::path file = folder / (std::string(info->name()) + ".png");
            if (m_desktop->SaveScreenshot(file)) std::cerr << "screenshot: " << file << "\n";
            std::ifstream log(m_dirs.path() / "program.log");
            std::cerr << "program output:\n" << log.rdbuf() << "\n";
        }
        for (auto& p : m_programs) p->Stop();
        m_programs.clear();
        if (m_desktop) m_desktop->Stop();
        s_service->ClearFaults();
    }

    bool StartDesktop(const DesktopOptions& options = {}) {
        m_desktop = std::make_unique<DesktopSession>(m_dirs.path() / "x");
        bool ok = m_desktop->Start(options);
        if (!ok) ADD_FAILURE() << m_desktop->error();
        return ok;
    }

    // `extra` adds to (or replaces) the program's environment.
    std::map<std::string, std::string> ProgramEnvironment(const std::map<std::string, std::string>& extra = {}) const {
        const platform::Settings s = s_service->Settings();
        const fs::path root = m_dirs.path();
        std::map<std::string, std::string> env{{"DISPLAY", m_desktop->Display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"QT_SCALE_FACTOR", ""},
                {"KZDNFBOX_DEBUG", "1"},  // the diagnostic lines in program.log, shown on a failure
                {"DBUS_SESSION_BUS_ADDRESS", ""},
                {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                {"HOME", (root / "home").string()},
                {"XDG_CONFIG_HOME", (root / "config").string()},
                {"XDG_DATA_HOME", (root / "data").string()},
                // The answer cache, the log and the kept selection stay out of the user's folders.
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

    // Starts a copy of the program (its folder tree lands in the test's folder)
    // and waits for its main window; the window's id, or "" on failure.
    std::string StartProgram(const std::map<std::string, std::string>& extra = {}) {
        const fs::path root = m_dirs.path();
        fs::create_directories(root / "runtime");
        ::chmod((root / "runtime").c_str(), 0700);
        fs::create_directories(root / "bin");
        if (!fs::exists(root / "bin" / "kzdnfbox")) fs::copy_file(KZ_PROGRAM_EXE, root / "bin" / "kzdnfbox");
        // The first start's notice on usage reports has been seen: it would stand over the window the tests drive.
        fs::create_directories(root / "state" / "kzdnfbox");
        std::ofstream(root / "state" / "kzdnfbox" / "reports-notice-shown").flush();
        auto program = std::make_unique<ChildProcess>();
        if (!program->Start({(root / "bin" / "kzdnfbox").string()}, ProgramEnvironment(extra), -1,
                            (root / "program.log").string())) {
            ADD_FAILURE() << "the program does not start";
            return {};
        }
        m_programs.push_back(std::move(program));
        std::string id;
        WaitUntil(
            [&] {
                auto found = m_desktop->FindWindows("^KZDNFBox$");
                if (!found.empty()) id = found.front();
                return !id.empty();
            },
            kMainTitleWait);
        if (id.empty()) ADD_FAILURE() << "no main window";
        return id;
    }

    bool Click(const std::string& window, Spot spot, int button = 1) {
        return m_desktop
            ->X("xdotool mousemove --sync --window " + window + " " + std::to_string(spot.x) + " " +
                std::to_string(spot.y) + " click " + std::to_string(button))
            .has_value();
    }
    bool Key(const std::string& window, const std::string& keys) {
        m_desktop->X("xdotool windowactivate --sync " + window);
        return m_desktop->X("xdotool key --clearmodifiers " + keys).has_value();
    }
    std::string WaitWindow(const std::string& title, int ms = 20000) {
        std::string id;
        WaitUntil(
            [&] {
                auto found = m_desktop->FindWindows(title);
                if (!found.empty()) id = found.front();
                return !id.empty();
            },
            ms);
        return id;
    }
    bool WaitGone(const std::string& title, int ms = 10000) {
        return WaitUntil([&] { return m_desktop->FindWindows(title).empty(); }, ms);
    }
    // A signature of the pixels of a screen rectangle.
    std::string Pixels(int x, int y, int w, int h) {
        auto out = m_desktop->X("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                                std::to_string(x) + "+" + std::to_string(y) + " miff:- | identify -format '%#' -");
        return out.value_or("");
    }

    static inline std::unique_ptr<service::testing::RunningService> s_service;
    testsupport::TempDir m_dirs;
    std::unique_ptr<DesktopSession> m_desktop;
    std::vector<std::unique_ptr<ChildProcess>> m_programs;
};

