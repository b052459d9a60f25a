#pragma once
// A small tmpfs mounted on a fresh folder, for tests that fill the disk. It
// needs root (CI runs as root); without it, available() is false and the test
// skips with a message.
#include <cstddef>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool available() const { return m_mounted; }
    // Why the disk could not be made, for the skip message.
    const std::string& why() const { return m_why; }
    const std::filesystem::path& path() const { return m_dir.path(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_dir / name; }

private:
    TempDir m_dir;
    bool m_mounted = false;
    std::string m_why;
};

}  // namespace testsupport
