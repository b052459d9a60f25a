#pragma once
// A download task failed (or was refused): its kind, id, the install that
// queued it and a short cause for the player ("HTTP status 404", "timeout"...).
#include <cstdint>
#include <string>

#include "outcome/Outcome.h"
#include "toolkit/core/EventArgs.h"

class EventKZDownloadFailure : public soui::TplEventArgs<EventKZDownloadFailure> {
public:
    static constexpr int EventID = 10000003;
    static constexpr const char* EventName = "kz_downloadfailure";
    using TplEventArgs::TplEventArgs;

    std::string strKind;
    int32_t nId = 0;
    int32_t nInstallId = 0;
    std::string strCause;
    Outcome outcome;  // the transfer's, for the player's words; kNone for a refused task
};
