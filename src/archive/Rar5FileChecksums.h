#pragma once
// The CRC32 each file header of a RAR 5 archive holds, in the order of the
// headers. libarchive's RAR 5 reader does not check it for stored files, so
// the reader checks every file's content against it itself.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/ReadOnlyFile.h"

struct Rar5FileChecksum {
    std::string name;             // UTF-8, as the header holds it
    std::optional<uint32_t> crc;  // nothing for folders and files without one
};

// Walks the headers one file header at a time, so that it costs no more than
// the entries the caller takes. Stops for good at the end header, at an
// encrypted or damaged header, or at the end of the file.
class Rar5FileChecksums {
public:
    explicit Rar5FileChecksums(const std::string& path) : m_file(path) {}

    // The next file header's name and CRC; nothing once the walk has stopped.
    std::optional<Rar5FileChecksum> Next();

private:
    ReadOnlyFile m_file;
    uint64_t m_at = 8;  // after the signature
    bool m_stopped = false;
};
