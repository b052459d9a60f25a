#pragma once
// The icon folder's bound. A shown icon's file takes the time it was shown as
// its modification time, so the order of showing outlives the run; once the
// folder holds more than its limit, the files shown longest ago go until it
// holds at most nine tenths of it (a tenth of room, so that the folder is not
// read again at every new page). Files still being downloaded (".part") are
// neither counted nor dropped. A file that cannot be dropped stays, and
// nothing is reported. UI thread only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

class CIconFolder {
public:
    explicit CIconFolder(uint64_t limitBytes) : m_limitBytes(limitBytes) {}

    // The icon at `file` is shown now.
    static void Touch(const std::filesystem::path& file);
    // A download put `file` into `folder`: counts it, and drops the files
    // shown longest ago past the limit, except those named in `keep`.
    void Added(const std::filesystem::path& folder, const std::filesystem::path& file,
               const std::set<std::string>& keep);
    // Drops past the limit now (reads the folder).
    void DropPastLimit(const std::filesystem::path& folder, const std::set<std::string>& keep);

private:
    uint64_t m_limitBytes;
    // What the folder holds, counted once and kept up since; unknown at first.
    std::optional<uint64_t> m_heldBytes;
};
