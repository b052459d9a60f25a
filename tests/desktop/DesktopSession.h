#pragma once
// A real X desktop for one test: Xvfb on a display number of its own
// (-displayfd), openbox as the window manager (its stock configuration, with
// a top margin when asked, which the work area leaves out like a panel) and,
// when asked, a tray host in the bottom-right corner. X input goes through
// xdotool; a failed test saves a screenshot of the screen.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

struct DesktopOptions {
    int width = 1920;
    int height = 1080;
    int topMargin = 0;  // pixels openbox keeps free at the top (a panel)
    bool tray = false;
};

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class DesktopSession {
public:
    explicit DesktopSession(std::filesystem::path dir) : m_dir(std::move(dir)) {}
    ~DesktopSession() { Stop(); }

    // False with error() when the server or the window manager does not come up.
    bool Start(const DesktopOptions& options);
    void Stop();
    const std::string& error() const { return m_error; }
    std::string Display() const { return ":" + std::to_string(m_display); }
    const std::filesystem::path& Dir() const { return m_dir; }

    // Runs a command of the X tools on this display; its standard output, or nullopt when it failed.
    std::optional<std::string> X(const std::string& commandLine) const;
    // Visible windows whose title matches the regular expression `name`.
    std::vector<std::string> FindWindows(const std::string& name) const;
    std::optional<WindowGeometry> Geometry(const std::string& window) const;
    // The work area openbox announces (_NET_WORKAREA of the first desktop).
    std::optional<WindowGeometry> WorkArea() const;
    // Whether the window is iconified (_NET_WM_STATE_HIDDEN).
    bool IsMinimised(const std::string& window) const;
    bool SaveScreenshot(const std::filesystem::path& file) const;

private:
    bool StartServer(const DesktopOptions& options);
    bool StartWindowManager(const DesktopOptions& options);

    std::filesystem::path m_dir;
    std::string m_error;
    int m_display = -1;
    ChildProcess m_server, m_wm, m_tray;
};

// Polls `done` every 50 ms for up to `ms`.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000);
