#pragma once
// A file opened for reading by position (pread), closed on destruction.
#include <cstddef>
#include <cstdint>
#include <string>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    uint64_t Size() const { return m_size; }
    // Up to `size` bytes at `at`: the count (short only at the end), -1 on a read error.
    long ReadAt(uint64_t at, void* buffer, size_t size) const;
    // Exactly `size` bytes at `at`; false when the file ends first or cannot be read.
    bool ReadExactAt(uint64_t at, void* buffer, size_t size) const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};
