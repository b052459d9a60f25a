#pragma once
// The download progress window ("LAYOUT:XML_DOWNLOADWND"): a status line, a
// progress bar, a cancel and a close button, with the patch installer behind
// them. The owner constructs it, creates it, sends WM_INITDIALOG once, then
// calls StartInstall for every apply; the installer calls the owner's
// IDownloadDlgCallback at most once per install. Neither button hides the
// window or stops a download: the owner's callback decides. Under the progress
// bar, "text_bytes" shows the set's bytes, speed and time left, and
// "text_flight" the packages downloading side by side, each with its
// percentage, from the engine's progress events of the current install.
#include <cstdint>

#include "download/SetTransfer.h"

#include "download/CPatchInstaller.h"
#include "download/IDownloadDlgCallback.h"
#include "download/IInstallProgressView.h"
#include "toolkit/qt/SHostWnd.h"

namespace soui {
class SStatic;
class SProgress;
}  // namespace soui

class CDownloadDlg : public soui::SHostWnd, public IInstallProgressView {
public:
    explicit CDownloadDlg(IDownloadDlgCallback* callback);
    // With an engine of the caller's (tests).
    CDownloadDlg(IDownloadDlgCallback* callback, CDownloadModule& engine);
    ~CDownloadDlg() override;

    void StartInstall();
    void OnDownloadSuccess(int32_t nId, int32_t installId);
    void OnDownloadProgress(int32_t nPercent) { m_installer.OnDownloadProgress(nPercent); }
    // Package `id` has `now` bytes of `total` (0 while unknown) at `atMs` of a
    // steady clock: "12.3 MB / 40.0 MB · 2.1 MB/s · 剩余 0:05" in "text_bytes"
    // for the whole set, and the package among those in flight.
    void OnDownloadBytes(int64_t now, int64_t total, int64_t atMs, int32_t id = 0);
    const CPatchInstaller& Installer() const { return m_installer; }

    bool _HandleEvent(soui::EventArgs* evt) override;

    // IInstallProgressView
    void SetStatusText(const std::u16string& text) override;
    void SetProgressValue(int32_t percent, bool lookUpAgain) override;

protected:
    bool OnInitDialog() override;
    // The window manager's close and Esc take the close button's way: the
    // window stays for the next apply and the owner gets its callback.
    void OnClose() override { m_installer.OnCloseClicked(); }
    bool OnKeyEscape() override {
        m_installer.OnCloseClicked();
        return true;
    }

private:
    void Subscribe();
    bool OnEngineEvent(soui::EventArgs* e);
    void ShowSet();

    soui::SStatic* m_pTextProgress = nullptr;
    soui::SStatic* m_pTextBytes = nullptr;
    soui::SStatic* m_pTextFlight = nullptr;
    SetTransfer m_set;
    soui::SProgress* m_pProgDownload = nullptr;
    CPatchInstaller m_installer;
};
