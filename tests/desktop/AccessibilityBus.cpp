/*
 * Brings up a private D-Bus session daemon and then the AT-SPI launcher on it, each leading a
 * process group of its own. The address the daemon prints lands in m_address, which the launcher,
 * the readiness probe and Environment() all use, so the session bus has to be up first. A failed
 * step returns false with its reason in m_error.
 */
#include "AccessibilityBus.h"

#include <unistd.h>

#include <cstdlib>

#include "DesktopSession.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";
}

bool AccessibilityBus::Start(const std::string& display) {
    fs::create_directories(m_dir);
    return StartSessionBus() && StartLauncher(display);
}

bool AccessibilityBus::StartSessionBus() {
    int fds[2];
    if (::pipe(fds) != 0) return m_error = "pipe", false;
    m_session.SetOwnProcessGroup(true);
    // The daemon prints to the pipe's write end, kept open for it as keepFd. The parent closes its
    // own copy right after, so that a daemon that dies early gives the read loop an end of file
    // instead of blocking it.
    bool started = m_session.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--print-address=" + std::to_string(fds[1])},
                                   {}, fds[1], (m_dir / "session-bus.log").string());
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return m_error = "dbus-daemon does not start", false;
    }
    // The daemon writes its address once it listens.
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') m_address += c;
    ::close(fds[0]);
    if (m_address.empty()) return m_error = "the session bus gave no address", false;
    return true;
}

bool AccessibilityBus::StartLauncher(const std::string& display) {
    m_launcher.SetOwnProcessGroup(true);
    if (!m_launcher.Start({kLauncher, "--launch-immediately"},
                          {{"DBUS_SESSION_BUS_ADDRESS", m_address}, {"DISPLAY", display}}, -1,
                          (m_dir / "at-spi-bus.log").string()))
        return m_error = "at-spi-bus-launcher does not start", false;
    // Ready once the launcher answers where the accessibility bus is.
    const std::string ask = "DBUS_SESSION_BUS_ADDRESS='" + m_address +
                            "' dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                            "org.a11y.Bus.GetAddress >/dev/null 2>&1";
    // dbus-send exits with 0 only once the launcher has replied; until then it is asked again, for
    // WaitUntil's default of 10 seconds.
    if (!WaitUntil([&] { return std::system(ask.c_str()) == 0; }))
        return m_error = "the accessibility bus did not come up", false;
    return true;
}

void AccessibilityBus::Stop() {
    m_launcher.Stop();
    m_session.Stop();
}

bool AccessibilityBus::AnyLeft() { return m_launcher.AnyLeft() || m_session.AnyLeft(); }

// An empty value makes ChildProcess::Start drop the variable, so NO_AT_BRIDGE is unset in the
// program even when the test run inherited it.
std::map<std::string, std::string> AccessibilityBus::Environment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", m_address},
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
            {"QT_ACCESSIBILITY", "1"},
            {"NO_AT_BRIDGE", ""}};
}
