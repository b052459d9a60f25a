#pragma once
// An exclusive lock on one package of the store, between processes (the window
// and kzdnfbox-cli, or two CLIs) and between threads. It is a lock file beside
// the package folder, so that it stays the same file while the folder itself is
// replaced. The constructor waits until the lock is free.
#include <filesystem>

class PackageFolderLock {
public:
    explicit PackageFolderLock(const std::filesystem::path& lockFile);
    ~PackageFolderLock();
    PackageFolderLock(const PackageFolderLock&) = delete;
    PackageFolderLock& operator=(const PackageFolderLock&) = delete;

    // False when the lock file could not be opened or locked: the caller then
    // works unlocked rather than not at all.
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};
