#pragma once
// The install worker finished a package: delivered, failed (with a cause), or
// found that it must be downloaded after all.
#include <cstdint>
#include <string>

#include "download/CPackageStore.h"
#include "toolkit/core/EventArgs.h"

class EventKZPackageDone : public soui::TplEventArgs<EventKZPackageDone> {
public:
    static constexpr int EventID = 10000004;
    static constexpr const char* EventName = "kz_packagedone";
    using TplEventArgs::TplEventArgs;

    int32_t nId = 0;
    int32_t nInstallId = 0;
    std::string strName;  // the package name, in the ANSI code page
    PackageOutcome outcome;
};
