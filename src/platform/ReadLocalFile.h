#pragma once
// Reads a local file the program does not own (a registry file, a launcher's
// list, the ledger, the settings) within bounds: only a regular file is read (a
// FIFO, device or folder is refused without blocking), and only when it is no
// larger than `maxBytes`.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

enum class LocalFileRead {
    kOk,
    kMissing,     // no such file
    kNotRegular,  // a folder, FIFO, socket or device
    kTooLarge,    // over the bound; nothing was read
    kFailed,      // it could not be opened or read
};

LocalFileRead ReadLocalFile(const std::filesystem::path& file, uint64_t maxBytes, std::string& bytes);

// A short English cause for the debugger lines: "not a regular file", ...
const char* LocalFileReadCause(LocalFileRead result);

}  // namespace platform
