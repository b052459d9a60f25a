#pragma once
// A download task finished its transfer: its kind ("1" picture, "2" package) and id.
#include <cstdint>
#include <string>

#include "toolkit/core/EventArgs.h"

class EventKZDownloadSuccess : public soui::TplEventArgs<EventKZDownloadSuccess> {
public:
    static constexpr int EventID = 10000002;
    static constexpr const char* EventName = "kz_downloadsuccess";
    using TplEventArgs::TplEventArgs;

    std::string strKind;
    int32_t nId = 0;
    int32_t nInstallId = 0;  // the task's m_nInstallId
};
