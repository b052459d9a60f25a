#pragma once
// Byte progress of one running package download: a percentage 0..100, the
// bytes so far of the total (0 while unknown), and which task it is (kind, id
// and the install that queued it), since several run at once.
#include <cstdint>
#include <string>

#include "toolkit/core/EventArgs.h"

class EventKZDownFileProgress : public soui::TplEventArgs<EventKZDownFileProgress> {
public:
    static constexpr int EventID = 10000001;
    static constexpr const char* EventName = "kz_downloadprogress";
    using TplEventArgs::TplEventArgs;

    int32_t nProgress = 0;
    int64_t nBytesNow = 0;
    int64_t nBytesTotal = 0;
    std::string strKind;
    int32_t nId = 0;
    int32_t nInstallId = 0;
};
