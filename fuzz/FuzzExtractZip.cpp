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

#include "FuzzEscapeCheck.h"
#include "download/ExtractZip.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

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
    fuzzcheck::CheckNothingEscaped(top, archive, dest);
    std::error_code ec;
    fs::remove_all(top, ec);
    return 0;
}
