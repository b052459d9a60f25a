#pragma once
// Turns the selected packages (CAppData::m_mapPluginInfo) into NPK files in the
// output folder m_strDnfModDir: a package found whole in the store m_strModDir
// (marker and catalogue version, see CPackageStore) is reused, any other is
// downloaded by the engine; the install worker extracts and delivers packages
// off the UI thread. Each package's "Replace_Tool/Replace_Files/*.NPK" files
// reach m_strDnfModDir + name + "/" under their own names.
//
// Every package ends, delivered or failed (refused name, failed download,
// damaged archive, failed copy), and the install ends by itself once all have:
// the owner hears OnDownloadDlgFinish once and reads Failures() to tell a
// failed install from a good one. Events of an earlier install (cancelled or
// closed) still finish their package on disk but never count for a later one.
//
// The download window (or the CLI) owns one installer and forwards the engine's
// success and progress events and its two buttons to it; failure and delivery
// events reach it from the notify center directly. Everything here runs on the
// UI thread.
#include "outcome/Outcome.h"
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/ZipStreamFollower.h"
#include "catalogue/PluginInfo.h"

class CDownloadModule;
class CInstallWorker;
class IDownloadDlgCallback;
class IInstallProgressView;
namespace soui {
class EventArgs;
}

class CPatchInstaller {
public:
    struct FailedPackage {
        int32_t toolInfoId = 0;
        std::string name;   // package name, ANSI code page
        std::string cause;  // "the service answered HTTP status 404", "damaged archive", ...
        Outcome outcome;    // a failed download's; kNone for the install's own causes
    };

    // `callback` and `view` may be null; `engine` receives the package downloads.
    CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view, CDownloadModule& engine);
    // The program's engine.
    CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view);
    ~CPatchInstaller();
    CPatchInstaller(const CPatchInstaller&) = delete;
    CPatchInstaller& operator=(const CPatchInstaller&) = delete;

    // Starts an install of every package in the package map, in ascending id order.
    void StartInstall();
    // A package archive (kind "2") with this toolInfoId has been downloaded for
    // the install `installId`.
    void OnDownloadSuccess(int32_t nId, int32_t installId);
    // The running package download reached `nPercent`.
    void OnDownloadProgress(int32_t nPercent);
    // The window's cancel and close buttons: tell the owner once per install.
    void OnCancelClicked();
    void OnCloseClicked();

    // The packages of the current install that failed, and those delivered (by
    // id, the order they are installed in), so far.
    const std::vector<FailedPackage>& Failures() const { return m_failures; }
    const std::vector<int32_t>& Delivered() const { return m_delivered; }
    // True when no package of any install is still being downloaded or delivered.
    bool IsIdle() const;
    int32_t CurrentInstallId() const { return m_nInstallId; }

    uint32_t m_nCurIndex = 1;  // 1 + packages finished in this install
    int32_t m_nPercent = 0;    // last percentage received in this install
    bool m_bCallbackArmed = true;

private:
    struct Queued {
        PluginInfo plugin;
        std::u16string archive;
        std::shared_ptr<ZipStreamFollower> follower;  // unpacks it while it downloads
    };
    // Not empty, "." or "..", without "\\", "/", ":" and control characters
    // (below 0x20, 0x7F, and U+0080 to U+009F once read in the code page).
    static bool IsPlainFolderName(const std::string& name);
    void InstallPackage(const PluginInfo& plugin);
    void QueueDownload(const PluginInfo& plugin);
    void SubmitDelivery(int32_t installId, const PluginInfo& plugin, const std::u16string& archive,
                        std::shared_ptr<ZipStreamFollower> follower = nullptr);
    bool OnEvent(soui::EventArgs* e);
    void OnDownloadFailure(int32_t nId, int32_t installId, const std::string& cause, const Outcome& outcome);
    void OnPackageDone(int32_t nId, int32_t installId, const std::string& name, int kind, const std::string& cause);
    void PackageFailed(int32_t nId, const std::string& name, const std::string& cause, const Outcome& outcome = {});
    void PackageFinished();
    void FinishingCheck();
    void UpdateStatus();
    void Disarm(void (IDownloadDlgCallback::*notify)());

    IDownloadDlgCallback* m_pCallback;
    IInstallProgressView* m_pView;
    CDownloadModule& m_engine;
    std::unique_ptr<CInstallWorker> m_worker;
    int32_t m_nInstallId = 0;
    size_t m_nPackageCount = 0;  // packages of the current install
    std::map<std::pair<int32_t, int32_t>, Queued> m_queued;  // (install, id) being downloaded
    size_t m_nDelivering = 0;                                 // jobs handed to the worker
    std::vector<FailedPackage> m_failures;
    std::vector<int32_t> m_delivered;
};
