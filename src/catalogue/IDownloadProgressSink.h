#pragma once
#include <cstdint>

// Told the byte counts while a download runs (total 0 while unknown).
// 0 lets the transfer go on; anything else aborts it.
class IDownloadProgressSink {
public:
    virtual ~IDownloadProgressSink() = default;
    virtual int32_t on_download_progress(int64_t total, int64_t now) = 0;
};
