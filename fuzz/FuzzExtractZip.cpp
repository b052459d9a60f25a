// The package extractor over an arbitrary archive (zip, 7z or RAR, by its
// first bytes; the input is named ".zip" as every package is). Each input gets a fresh
// folder: the archive sits at its top, the extraction goes below "out/pkg", and
// anything that appears elsewhere in the folder is an escape.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "FuzzArchiveFolder.h"
#include "download/ExtractZip.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzcheck::ArchiveFolder folder("zip", data, size);
    if (!folder.ok()) return 0;
    std::filesystem::create_directories(folder.dest);
    ExtractZip(platform::Utf8ToWide(folder.archive.string()), platform::Utf8ToWide(folder.dest.string()));
    folder.CheckNothingEscaped();
    return 0;
}
