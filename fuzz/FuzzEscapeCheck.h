#pragma once
// The escape check of the extraction fuzzers: an input gets a fresh folder
// with the archive at its top and the extraction below "out/pkg"; anything
// that appears elsewhere, or a link, aborts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzzcheck {

namespace fs = std::filesystem;

inline bool Inside(const fs::path& path, const fs::path& folder) {
    auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Aborts when an entry other than the archive and the extraction's own folders
// lies outside `dest`, or when a link inside it leads out.
inline void CheckNothingEscaped(const fs::path& top, const fs::path& archive, const fs::path& dest) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (path == archive || path == top / "out" || path == dest) continue;
        if (!Inside(path, dest)) {
            std::fprintf(stderr, "extract escaped its folder: %s\n", path.c_str());
            std::abort();
        }
        if (it->is_symlink()) {
            std::fprintf(stderr, "extract made a link: %s\n", path.c_str());
            std::abort();
        }
    }
}

}  // namespace fuzzcheck
