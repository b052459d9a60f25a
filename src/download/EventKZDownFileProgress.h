#pragma once
// Byte progress of the running package download: a percentage 0..100, and
// the bytes so far of the total (0 while unknown).
#include <cstdint>

#include "toolkit/core/EventArgs.h"

class EventKZDownFileProgress : public soui::TplEventArgs<EventKZDownFileProgress> {
public:
    static constexpr int EventID = 10000001;
    static constexpr const char* EventName = "kz_downloadprogress";
    using TplEventArgs::TplEventArgs;

    int32_t nProgress = 0;
    int64_t nBytesNow = 0;
    int64_t nBytesTotal = 0;
};
