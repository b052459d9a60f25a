#pragma once
// The desktop's accessibility bus for one test: a session bus of its own
// (dbus-daemon) with the AT-SPI bus launcher on it, which starts the
// accessibility bus and its registry. Programs that get Environment() speak
// to it; Stop() ends every process of both, the ones they started included.
#include <filesystem>
#include <map>
#include <string>

#include "ChildProcess.h"

class AccessibilityBus {
public:
    explicit AccessibilityBus(std::filesystem::path dir) : m_dir(std::move(dir)) {}
    ~AccessibilityBus() { Stop(); }

    // False with error() when a bus does not come up.
    bool Start(const std::string& display);
    void Stop();
    // Whether a process of the buses is still there.
    bool AnyLeft();
    const std::string& error() const { return m_error; }
    // The session bus's address and the switches that make Qt speak to the bus.
    std::map<std::string, std::string> Environment() const;

private:
    bool StartSessionBus();
    bool StartLauncher(const std::string& display);

    std::filesystem::path m_dir;
    std::string m_error;
    std::string m_address;
    ChildProcess m_session, m_launcher;
};
