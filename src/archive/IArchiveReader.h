#pragma once
// A package archive read as a stream of entries: Next gives each entry's
// facts, Read its content. A reader never writes anything.
#include <cstddef>

#include "archive/ArchiveEntry.h"
#include "archive/ArchiveError.h"

class IArchiveReader {
public:
    virtual ~IArchiveReader() = default;

    // The next entry. False at the end (Error() has kNone) or when the archive
    // fails (Error() tells why); the content of the entry before is dropped.
    virtual bool Next(ArchiveEntry& entry) = 0;
    // Up to `capacity` bytes of the current entry's content: their count, 0 at
    // its end (by then the content matched its checksum), -1 on a failure.
    virtual long Read(char* out, size_t capacity) = 0;
    virtual const ArchiveError& Error() const = 0;
};
