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
    platform::Settings settings = platform::Settings::Defaults();
    platform::Settings before = settings;
    std::string error;
    // A refused file leaves every setting as it was.
    if (!settings.ApplyFile(file, error)) {
        if (error.empty()) std::abort();
        for (const std::string& key : platform::Settings::Keys())
            if (*settings.Field(key) != *before.Field(key)) std::abort();
    }
    std::filesystem::remove(file);
    return 0;
}
