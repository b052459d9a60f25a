#pragma once
// A file read by position while another thread still writes it: a read waits
// until its bytes are on disk or the writer has ended, woken by the writer's
// Grew() and, as a backstop, every few milliseconds. The file is opened at the
// first read that finds it under `growingPath`; a writer that renames it to
// `finalPath` when done (a finished download) leaves the open file as it was,
// and a file that was never opened before the end is opened under
// `finalPath`. Cancel() makes every read, waiting or not, fail.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "archive/IByteSource.h"

class GrowingFile : public IByteSource {
public:
    GrowingFile(std::string growingPath, std::string finalPath);
    ~GrowingFile() override;
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Waits for the bytes; short only once the writer has ended.
    long ReadAt(uint64_t at, void* buffer, size_t size) const override;

    // The writer wrote more; `expectedBytes` is the whole file's size when it
    // knows it (a download's announced length), else 0.
    void Grew(uint64_t expectedBytes = 0);
    // The bytes the writer has yet to put on disk: 0 once it has ended,
    // UINT64_MAX while it has not said how many it writes.
    uint64_t BytesToCome() const;
    // The writer is done: the file holds all it ever will.
    void Ended();
    void Cancel();

private:
    // The file's bytes on disk, once it is open; the lock is held.
    bool OpenedSize(uint64_t& size) const;

    const std::string m_growingPath;
    const std::string m_finalPath;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_grew;
    mutable int m_fd = -1;
    uint64_t m_expected = 0;
    bool m_ended = false;
    bool m_cancelled = false;
};
