// The settings file (kzdnfbox.conf), read from a real file as the program does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Settings.h"

namespace {

std::filesystem::path ScratchFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kzfuzz-settings-" + std::to_string(getpid()) + ".conf");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = ScratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A bad line is named and skipped and the others apply: the same file read
    // twice gives the same settings, and a refusal always says why.
    platform::Settings settings = platform::Settings::Defaults();
    platform::Settings again = settings;
    std::string error, errorAgain;
    const bool applied = settings.ApplyFile(file, error);
    if (!applied && error.empty()) std::abort();
    if (again.ApplyFile(file, errorAgain) != applied || errorAgain != error) std::abort();
    for (const std::string& key : platform::Settings::Keys())
        if (*settings.Field(key) != *again.Field(key)) std::abort();
    // Whatever the values, checking them ends in values of a known form.
    settings.CheckValues();
    std::filesystem::remove(file);
    return 0;
}
