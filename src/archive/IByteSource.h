#pragma once
// Bytes read by position: a file on disk, or one that is still being written.
#include <cstddef>
#include <cstdint>

class IByteSource {
public:
    virtual ~IByteSource() = default;

    // Up to `size` bytes at `at`: the count (short only at the end), -1 on a read error.
    virtual long ReadAt(uint64_t at, void* buffer, size_t size) const = 0;
    // Exactly `size` bytes at `at`; false when the source ends first or cannot be read.
    bool ReadExactAt(uint64_t at, void* buffer, size_t size) const {
        return ReadAt(at, buffer, size) == static_cast<long>(size);
    }
};
