#pragma once
// The folder of one input of the extraction fuzzers: a fresh temporary folder
// with the input as "package.zip" at its top and "out" for the extraction to
// go below, as "out/pkg". Anything that appears elsewhere in it, or a link,
// is an escape and aborts. The folder goes with the object.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzzcheck {

namespace fs = std::filesystem;

class ArchiveFolder {
public:
    ArchiveFolder(const char* tag, const uint8_t* data, size_t size) {
        std::string pattern = (fs::temp_directory_path() / (std::string("kzfuzz-") + tag + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) return;
        top = pattern;
        archive = top / "package.zip";
        dest = top / "out" / "pkg";
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        fs::create_directories(top / "out");
    }
    ~ArchiveFolder() {
        std::error_code ec;
        if (!top.empty()) fs::remove_all(top, ec);
    }
    ArchiveFolder(const ArchiveFolder&) = delete;
    ArchiveFolder& operator=(const ArchiveFolder&) = delete;

    bool ok() const { return !top.empty(); }

    // Aborts when an entry other than the archive and the extraction's own
    // folders lies outside `dest`, or when a link inside it leads out.
    void CheckNothingEscaped() const {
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

    fs::path top, archive, dest;

private:
    static bool Inside(const fs::path& path, const fs::path& folder) {
        auto rel = path.lexically_relative(folder);
        return !rel.empty() && *rel.begin() != "..";
    }
};

}  // namespace fuzzcheck
