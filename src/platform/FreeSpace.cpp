/*
 * Checks a planned write against the blocks open to unprivileged users, after adding a reserve
 * that depends on the capacity. The target folder need not exist yet, because the query goes to
 * its nearest existing ancestor.
 */
#include "platform/FreeSpace.h"

#include <sys/statvfs.h>

#include <cstdio>

namespace platform {

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;

std::filesystem::path ExistingFolder(std::filesystem::path folder) {
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        // The root is its own parent, so without this stop the climb would not end. A relative
        // "a/b" shrinks to "a", then to an empty path, which becomes ".".
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

uint64_t FreeSpaceReserve(uint64_t capacity) {
    // A twentieth is 5 %: 10 GiB keeps 512 MiB free, and from 20 GiB on the 1 GiB cap applies.
    const uint64_t share = capacity / 20;
    return share < kGiB ? share : kGiB;
}

bool HasFreeSpace(const std::filesystem::path& folder, uint64_t needBytes, std::string& message) {
    struct statvfs info {};
    if (::statvfs(ExistingFolder(folder).c_str(), &info) != 0) return true;
    const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    const uint64_t capacity = static_cast<uint64_t>(info.f_blocks) * unit;
    const uint64_t free = static_cast<uint64_t>(info.f_bavail) * unit;
    const uint64_t reserve = FreeSpaceReserve(capacity);
    // Saturates, since a wrapped sum would be small and pass the test below.
    const uint64_t need = needBytes > UINT64_MAX - reserve ? UINT64_MAX : needBytes + reserve;
    if (free >= need) return true;
    message = "not enough free space (need " + FormatBytes(need) + ", have " + FormatBytes(free) + ")";
    return false;
}

std::string FormatBytes(uint64_t bytes) {
    char text[32];
    if (bytes >= kGiB)
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / static_cast<double>(kGiB));
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / static_cast<double>(kMiB));
    return text;
}

}  // namespace platform
