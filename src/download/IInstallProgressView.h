#pragma once
// What the installer shows while it works: the download window implements it
// over its controls "text_progress" and "prog_download". A missing control
// makes the call do nothing.
#include <cstdint>
#include <string>

class IInstallProgressView {
public:
    virtual void SetStatusText(const std::u16string& text) = 0;
    // `lookUpAgain`: find "prog_download" in the window again and keep it
    // before setting the value (progress events do); otherwise use the control
    // found when the window was initialised.
    virtual void SetProgressValue(int32_t percent, bool lookUpAgain) = 0;

protected:
    ~IInstallProgressView() = default;
};
