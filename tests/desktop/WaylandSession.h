#pragma once
// A real Wayland desktop for one test: sway on wlroots' headless backend
// (WLR_BACKENDS=headless, no input devices, the pixman renderer), with a
// pointer of its own (kz-wayland-helper holds a virtual pointer) and the
// compositor's own answers about its windows (swaymsg -t get_tree). sway
// will not run as root: as root it runs as the system user kzdnfbox-desktop
// (made with useradd when missing), in a runtime folder of that user that the
// tests reach as root. Keys go through wtype (a virtual keyboard).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

struct SwayWindow {
    long id = 0;
    int pid = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
    bool focused = false;
    bool fullscreen = false;
    bool floating = false;
    std::string workspace;
};

class WaylandSession {
public:
    WaylandSession();
    ~WaylandSession() { Stop(); }
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Empty when this machine can run the session; else why it cannot (a test skips then).
    static std::string WhyUnavailable();
    // False with error() when the compositor or the pointer does not come up.
    bool Start(int width = 1920, int height = 1080);
    void Stop();
    const std::string& error() const { return m_error; }

    // What a client needs: the compositor's socket as an absolute path.
    std::string WaylandDisplay() const { return m_wayland.string(); }
    // swaymsg with these arguments; its output, or nullopt when it failed.
    std::optional<std::string> Sway(const std::string& arguments) const;
    // The windows the compositor shows, in its tree's order.
    std::vector<SwayWindow> Windows() const;
    std::optional<SwayWindow> Window(const std::string& title) const;
    std::string FocusedWorkspace() const;
    // The output's size in the compositor's layout (logical pixels).
    std::optional<std::pair<int, int>> OutputSize() const;

    // The compositor's pointer, at positions of its layout.
    bool MoveTo(int x, int y) const;
    bool Click(int x, int y) const;
    bool DoubleClick(int x, int y) const;
    bool Drag(int x, int y, int toX, int toY) const;
    // A key through a virtual keyboard (wtype -k NAME).
    bool Key(const std::string& name) const;
    // A new activation token, as a launcher holds one for a program it starts.
    std::string NewActivationToken() const;
    bool SaveScreenshot(const std::filesystem::path& file) const;
    // A signature of the pixels of a rectangle of the output (grim, identify).
    std::string Pixels(int x, int y, int width, int height) const;

private:
    std::optional<std::string> Run(const std::string& commandLine) const;
    bool Helper(const std::string& arguments) const;

    std::filesystem::path m_dir;      // reachable by the compositor's user
    std::filesystem::path m_runtime;  // its XDG_RUNTIME_DIR
    std::filesystem::path m_wayland;
    std::filesystem::path m_ipc;
    std::string m_error;
    int m_width = 1920, m_height = 1080;
    ChildProcess m_sway, m_pointer;
};
