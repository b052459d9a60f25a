#pragma once
// The install of kzdnfbox-cli: the window's installer driven from the terminal.
// It stands where the download window and the main window stand: it receives
// the engine's events from the notify center (pumped on this thread), forwards
// them to the installer, draws the status line as a progress bar, and learns of
// failed downloads from the engine's failure reports.
#include <cstdint>
#include <memory>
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
    // Shared with the engine's failure reporter, which runs on the worker.
    struct FailedDownloads {
        std::mutex lock;
        std::vector<std::string> names;
    };

    // `engine` must not run yet: the failure reporter is set before it starts.
    CCliInstall(CliConsole& console, CDownloadModule& engine);
    ~CCliInstall();

    // Installs every package of the package map; true when every package was
    // finished. Returns once the install finished or the engine has nothing left.
    bool Run();
    std::vector<std::string> FailedNames();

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
    std::shared_ptr<FailedDownloads> m_failed;
    std::u16string m_status;
    int32_t m_percent = 0;
    std::string m_lastDrawn;
    std::string m_lastStep;
    int32_t m_lastQuarter = -1;
    bool m_finished = false;
    bool m_cancelled = false;
};
