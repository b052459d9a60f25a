// The package extractor over an arbitrary archive (zip, 7z or RAR, by its
// first bytes; the input is named ".zip" as every package is). Each input gets a fresh
// folder: the archive sits at its top, the extraction goes below "out/pkg", and
// anything that appears elsewhere in the folder is an escape.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "download/ExtractZip.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& path, const fs::path& folder) {
    auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Aborts when an entry other than the archive and the extraction's own folders
// lies outside `dest`, or when a link inside it leads out.
void CheckNothingEscaped(const fs::path& top, const fs::path& archive, const fs::path& dest) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string pattern = (fs::temp_directory_path() / "kzfuzz-zip-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 0;
    const fs::path top = pattern;
    const fs::path archive = top / "package.zip";
    const fs::path dest = top / "out" / "pkg";
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::create_directories(dest);
    ExtractZip(platform::Utf8ToWide(archive.string()), platform::Utf8ToWide(dest.string()));
    CheckNothingEscaped(top, archive, dest);
    std::error_code ec;
    fs::remove_all(top, ec);
    return 0;
}
