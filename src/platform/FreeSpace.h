#pragma once
// Room on a file system before a large write: the bytes about to be written plus
// a reserve must be free, so that a package never fills the player's disk.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// The reserve kept free on a file system of `capacity` bytes: 1 GiB, or 5 % of a
// smaller file system.
uint64_t FreeSpaceReserve(uint64_t capacity);

// True when `needBytes` plus the reserve are free on the file system of `folder`
// (the nearest existing folder above it counts). Otherwise false, with `message`
// set to "not enough free space (need X, have Y)", sizes in MB. A file system
// that cannot be asked counts as roomy: the writes themselves still fail cleanly.
bool HasFreeSpace(const std::filesystem::path& folder, uint64_t needBytes, std::string& message);

// "12.3 MB" and the like, for messages.
std::string FormatBytes(uint64_t bytes);

}  // namespace platform
