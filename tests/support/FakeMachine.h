#pragma once
// A machine for one test: a Wine prefix with its registry files, the program's
// own registry store and a network adapter list, all in a temporary folder.
// While alive, the settings and the adapter source point at it; the previous
// settings come back when it is destroyed. Never touches the user's own files.
#include <filesystem>
#include <string>

#include "platform/Settings.h"
#include "support/TempDir.h"

namespace testsupport {

class FakeMachine {
public:
    FakeMachine();
    ~FakeMachine();
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    std::filesystem::path prefix() const { return m_dir / "prefix"; }
    std::filesystem::path storeFile() const { return m_dir / "config" / "registry.reg"; }
    std::filesystem::path adapterRoot() const { return m_dir / "net"; }
    const TempDir& dir() const { return m_dir; }

    // Writes user.reg (HKCU) or system.reg (HKLM) from the lines after the header;
    // `win64` adds "#arch=win64".
    void WriteUserReg(const std::string& body, bool win64 = true);
    void WriteSystemReg(const std::string& body, bool win64 = true);
    void WriteStore(const std::string& body);
    std::string ReadStore() const;

    // Adds an adapter to the fake sysfs list. `arphrd` 1 is Ethernet, 772 loopback.
    void AddAdapter(const std::string& name, int index, int arphrd, const std::string& address,
                    bool wireless = false);

    // Applies `change` to the settings in force.
    template <typename Change>
    void ChangeSettings(Change change) {
        platform::Settings settings = platform::Settings::Get();
        change(settings);
        platform::Settings::Set(settings);
    }

private:
    TempDir m_dir;
    platform::Settings m_saved;
};

}  // namespace testsupport
