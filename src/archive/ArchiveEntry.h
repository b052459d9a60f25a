#pragma once
// One entry of a package archive as a reader gives it, whatever the format.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct ArchiveEntry {
    enum class Kind { kFile, kFolder, kOther };  // kOther: links, devices and the like

    std::u16string name;       // decoded; "\" and "/" both separate folders
    bool nameTooLong = false;  // longer than a name may be: `name` is cut
    Kind kind = Kind::kFile;
    std::optional<uint64_t> size;            // the unpacked size the archive claims
    std::optional<uint64_t> compressedSize;  // known for zip entries only
    std::optional<std::time_t> modified;     // when the archive holds a valid time
    bool encrypted = false;
    std::string unreadableMethod;  // the name of a method no decoder here reads
};
