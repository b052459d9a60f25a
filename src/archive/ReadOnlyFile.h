#pragma once
// A file opened for reading by position (pread), closed on destruction.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/IByteSource.h"

class ReadOnlyFile : public IByteSource {
public:
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile() override;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    uint64_t Size() const { return m_size; }
    long ReadAt(uint64_t at, void* buffer, size_t size) const override;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// pread until `size` bytes, the file's end or an error: the count, -1 on an error.
long ReadFullyAt(int fd, uint64_t at, void* buffer, size_t size);
