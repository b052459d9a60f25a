/*
 * Builds the folder tree of a fake Wine machine and swaps the process-wide settings and adapter
 * root over to it, putting them back on destruction. The write methods then fill registry hives
 * and adapter entries as plain files under that tree. Since the swapped state is global, two live
 * instances would have to be destroyed in reverse order.
 */
#include "support/FakeMachine.h"

#include "platform/NetworkAdapters.h"

namespace testsupport {

namespace {
std::string RegFile(const std::string& body, bool win64) {
    return std::string("WINE REGISTRY Version 2\n;; All keys relative to the hive\n") +
           (win64 ? "#arch=win64\n" : "") + "\n" + body;
}
}  // namespace

FakeMachine::FakeMachine() : m_saved(platform::Settings::Get()) {
    std::filesystem::create_directories(adapterRoot());
    std::filesystem::create_directories(prefix() / "drive_c");
    std::filesystem::create_directories(prefix() / "dosdevices");
    // The target is relative to dosdevices itself, so the link leads to the prefix's own drive_c.
    std::filesystem::create_symlink("../drive_c", prefix() / "dosdevices" / "c:");
    // Starting from the saved settings keeps every field but the two paths as it was.
    platform::Settings settings = m_saved;
    settings.wineprefix = prefix().string();
    settings.registry_file = storeFile().string();
    platform::Settings::Set(settings);
    platform::SetNetworkAdapterRoot(adapterRoot());
}

// The body runs before m_dir is destroyed, so nothing points at the folder once it is removed.
FakeMachine::~FakeMachine() {
    platform::SetNetworkAdapterRoot({});
    platform::Settings::Set(m_saved);
}

void FakeMachine::WriteUserReg(const std::string& body, bool win64) { WriteFile(prefix() / "user.reg", RegFile(body, win64)); }
void FakeMachine::WriteSystemReg(const std::string& body, bool win64) {
    WriteFile(prefix() / "system.reg", RegFile(body, win64));
}
void FakeMachine::WriteStore(const std::string& body) { WriteFile(storeFile(), RegFile(body, true)); }
std::string FakeMachine::ReadStore() const { return ReadFile(storeFile()); }

void FakeMachine::AddAdapter(const std::string& name, int index, int arphrd, const std::string& address,
                             bool wireless) {
    auto link = adapterRoot() / name;
    WriteFile(link / "ifindex", std::to_string(index) + "\n");
    WriteFile(link / "type", std::to_string(arphrd) + "\n");
    WriteFile(link / "address", address + "\n");
    if (wireless) std::filesystem::create_directories(link / "wireless");
}

}  // namespace testsupport
