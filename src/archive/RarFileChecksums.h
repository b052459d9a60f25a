#pragma once
// The CRC32 each file header of a RAR archive (4 or 5) holds, in the order of
// the headers. libarchive's RAR readers do not check it for stored files, so
// the reader checks every file's content against it itself.
#include <cstdint>
#include <optional>
#include <string>

#include "archive/ReadOnlyFile.h"

struct RarFileChecksum {
    std::string name;             // as the header holds it, folders joined by "/"
    std::optional<uint32_t> crc;  // nothing for folders and files without one
};

// Walks the headers one file header at a time, so that it costs no more than
// the entries the caller takes. Stops for good at the end header, at an
// encrypted or damaged header, or at the end of the file.
class RarFileChecksums {
public:
    explicit RarFileChecksums(const std::string& path);

    // The next file header's name and CRC; nothing once the walk has stopped.
    std::optional<RarFileChecksum> Next();

private:
    std::optional<RarFileChecksum> NextRar4();
    std::optional<RarFileChecksum> NextRar5();

    ReadOnlyFile m_file;
    bool m_rar5 = false;
    uint64_t m_at = 0;  // the next block
    bool m_stopped = false;
};
