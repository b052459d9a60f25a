/*
 * Runs Xvfb, openbox and, when asked, trayer as child processes, and talks to the display through
 * command-line X tools. The server has to come first: it picks the display number and reports it
 * over a pipe, and the other programs and X() get their DISPLAY from it. The queries parse the
 * text X() returns, and start-up polls some of them to learn when openbox and trayer are ready.
 */
#include "DesktopSession.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// The limit is checked between polls, and `done` gets one last call after it, so a condition that
// came true during the final sleep still counts. A slow `done` is not interrupted and can run past
// `ms`.
bool WaitUntil(const std::function<bool()>& done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

namespace {

// A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Openbox's stock configuration (for its key bindings: Alt+F4 closes) with the given top margin.
std::string OpenboxConfig(int topMargin) {
    std::string rc = ReadFile("/etc/xdg/openbox/rc.xml");
    // Matches only a top margin that directly follows the opening tag. For 30, a <top>0</top>
    // there becomes <top>30</top>; without a match the text stays as it is.
    std::regex top("<margins>\\s*<top>\\d+</top>");
    return std::regex_replace(rc, top, "<margins><top>" + std::to_string(topMargin) + "</top>",
                              std::regex_constants::format_first_only);
}

}  // namespace

bool DesktopSession::Start(const DesktopOptions& options) {
    fs::create_directories(m_dir);
    return StartServer(options) && StartWindowManager(options);
}

bool DesktopSession::StartServer(const DesktopOptions& options) {
    int fds[2];
    if (::pipe(fds) != 0) return m_error = "pipe", false;
    std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // -noreset matters because the X tools are short-lived clients: without it the server resets
    // when its last client disconnects. The write end is closed in the parent afterwards, so if
    // Xvfb ends without a number the read loop stops and `number` stays empty.
    bool started = m_server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                   "tcp", "-noreset"},
                                  {}, fds[1], (m_dir / "xvfb.log").string());
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return m_error = "Xvfb does not start", false;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return m_error = "Xvfb gave no display number: " + ReadFile(m_dir / "xvfb.log"), false;
    m_display = std::stoi(number);
    return true;
}

bool DesktopSession::StartWindowManager(const DesktopOptions& options) {
    const fs::path rc = m_dir / "openbox-rc.xml";
    std::ofstream(rc) << OpenboxConfig(options.topMargin);
    // HOME points into the session's folder, which keeps openbox and trayer away from the user's
    // own settings there.
    std::map<std::string, std::string> env{{"DISPLAY", Display()}, {"HOME", m_dir.string()}};
    if (!m_wm.Start({"openbox", "--config-file", rc.string()}, env, -1, (m_dir / "openbox.log").string()))
        return m_error = "openbox does not start", false;
    // Ready once it announces itself on the root window.
    if (!WaitUntil([this] {
            // The text is searched because xprop also prints a line for a property that is not
            // set. The work area is waited for as well, since tests read it right after Start().
            auto out = X("xprop -root _NET_SUPPORTING_WM_CHECK");
            return out && out->find("window id") != std::string::npos && WorkArea();
        })) {
        return m_error = "openbox did not come up: " + ReadFile(m_dir / "openbox.log"), false;
    }
    if (options.tray) {
        if (!m_tray.Start({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "48",
                           "--heighttype", "pixel", "--height", "24", "--SetDockType", "true", "--SetPartialStrut",
                           "true", "--transparent", "false"},
                          env, -1, (m_dir / "trayer.log").string()))
            return m_error = "trayer does not start", false;
        if (!WaitUntil([this] {
                auto out = X("xprop -root -notype _NET_SYSTEM_TRAY_S0");
                // Either sign is enough: a visible window with "panel" in its title, or an owner
                // announced for the tray.
                return !FindWindows("panel").empty() || (out && out->find("window id") != std::string::npos);
            }))
            return m_error = "trayer did not come up: " + ReadFile(m_dir / "trayer.log"), false;
    }
    return true;
}

// The clients end before the server they are connected to.
void DesktopSession::Stop() {
    m_tray.Stop();
    m_wm.Stop();
    m_server.Stop();
}

std::optional<std::string> DesktopSession::X(const std::string& commandLine) const {
    // A shell runs this line. In a pipeline the DISPLAY prefix reaches only the first command,
    // while the redirection and the exit status belong to the last one, so a failure earlier in
    // the pipe goes unnoticed.
    std::string command = "DISPLAY=" + Display() + " " + commandLine + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    // Output already read is dropped when the command fails.
    if (status != 0) return std::nullopt;
    return out;
}

// An empty list means no match or a failed search alike. `name` stands in single quotes in the
// shell line, so it must not contain one.
std::vector<std::string> DesktopSession::FindWindows(const std::string& name) const {
    std::vector<std::string> ids;
    auto out = X("xdotool search --onlyvisible --name '" + name + "'");
    if (!out) return ids;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ids.push_back(line);
    return ids;
}

std::optional<WindowGeometry> DesktopSession::Geometry(const std::string& window) const {
    auto out = X("xdotool getwindowgeometry --shell " + window);
    if (!out) return std::nullopt;
    WindowGeometry g;
    std::smatch m;
    // Reads one KEY=number line; a key that is not found leaves the field at 0. "X=20" and
    // "WIDTH=1340" give x 20 and width 1340, and the optional minus covers windows that start left
    // of or above the screen.
    auto field = [&](const char* key, int& value) {
        std::regex re(std::string(key) + "=(-?\\d+)");
        if (std::regex_search(*out, m, re)) value = std::stoi(m[1]);
    };
    field("X", g.x);
    field("Y", g.y);
    field("WIDTH", g.width);
    field("HEIGHT", g.height);
    return g;
}

std::optional<WindowGeometry> DesktopSession::WorkArea() const {
    auto out = X("xprop -root -notype _NET_WORKAREA");
    std::smatch m;
    // The property lists four numbers per desktop, and starting at the equals sign picks the first
    // desktop's. "= 0, 30, 1280, 690, ..." gives x 0, y 30, width 1280, height 690: a 720-pixel
    // screen less a top margin of 30.
    if (!out || !std::regex_search(*out, m, std::regex("= (\\d+), (\\d+), (\\d+), (\\d+)"))) return std::nullopt;
    return WindowGeometry{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// False also when xprop fails, for instance because the window is gone.
bool DesktopSession::IsMinimised(const std::string& window) const {
    auto out = X("xprop -id " + window + " _NET_WM_STATE");
    return out && out->find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

bool DesktopSession::SaveScreenshot(const fs::path& file) const {
    // Made first because import does not create missing folders.
    fs::create_directories(file.parent_path());
    return X("import -window root '" + file.string() + "'").has_value();
}
