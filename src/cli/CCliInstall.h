#pragma once
// The install of kzdnfbox-cli: the window's installer driven from the terminal.
// It stands where the download window and the main window stand: it receives
// the engine's events from the notify center (pumped on this thread), forwards
// them to the installer and draws the status line as a progress bar.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "cli/CliConsole.h"
#include "download/CPatchInstaller.h"
#include "download/IDownloadDlgCallback.h"
#include "download/IInstallProgressView.h"

class CDownloadModule;
namespace soui {
class EventArgs;
}

class CCliInstall : public IDownloadDlgCallback, public IInstallProgressView {
public:
    CCliInstall(CliConsole& console, CDownloadModule& engine);
    ~CCliInstall();

    // Installs every package of the package map; true when the install ended
    // (every package delivered or failed). Failures() tells which failed.
    bool Run();
    const std::vector<CPatchInstaller::FailedPackage>& Failures() const { return m_installer.Failures(); }

    void OnDownloadDlgClose() override {}
    void OnDownloadDlgFinish() override { m_finished = true; }
    void OnDownloadDlgCancel() override { m_cancelled = true; }
    void SetStatusText(const std::u16string& text) override;
    void SetProgressValue(int32_t percent, bool lookUpAgain) override;

private:
    bool OnEvent(soui::EventArgs* e);
    void Draw();

    CliConsole& m_console;
    CDownloadModule& m_engine;
    CPatchInstaller m_installer;
    std::u16string m_status;
    int32_t m_percent = 0;
    std::string m_lastDrawn;
    std::mutex m_wakeLock;
    std::condition_variable m_woken;
    bool m_wakeAsked = false;  // an event was queued since the last pump; guarded by m_wakeLock
    std::string m_lastStep;
    int32_t m_lastQuarter = -1;
    bool m_finished = false;
    bool m_cancelled = false;
};
