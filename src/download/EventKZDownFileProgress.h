#pragma once
// Byte progress of the running package download, as a percentage 0..100.
#include <cstdint>

#include "toolkit/core/EventArgs.h"

class EventKZDownFileProgress : public soui::TplEventArgs<EventKZDownFileProgress> {
public:
    static constexpr int EventID = 10000001;
    static constexpr const char* EventName = "kz_downloadprogress";
    using TplEventArgs::TplEventArgs;

    int32_t nProgress = 0;
};
