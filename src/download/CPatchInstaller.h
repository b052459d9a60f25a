#pragma once
// Turns the selected packages (CAppData::m_mapPluginInfo) into NPK files in the
// output folder m_strDnfModDir: a package found in the store m_strModDir (its
// "Replace_Tool/KZReplaceTool.exe" exists) is reused, any other is downloaded by
// the engine; a downloaded archive is extracted into the package folder and
// deleted, whatever the outcome. Each package's "Replace_Tool/Replace_Files/*.NPK"
// files are then copied under their own names into m_strDnfModDir + name + "/".
//
// The download window owns one installer for the whole run and forwards the
// engine's events and its two buttons to it; everything here runs on the UI
// thread. Failures are quiet: a failed download raises no success, so the install
// never finishes by itself and the user leaves through cancel or close.
#include <cstdint>
#include <string>

#include "catalogue/PluginInfo.h"

class CDownloadModule;
class IDownloadDlgCallback;
class IInstallProgressView;

class CPatchInstaller {
public:
    // `callback` and `view` may be null; `engine` receives the package downloads.
    CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view, CDownloadModule& engine);
    // The program's engine.
    CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view);

    // Starts an install of every package in the package map, in ascending id order.
    void StartInstall();
    // A package archive (kind "2") with this toolInfoId has been downloaded.
    void OnDownloadSuccess(int32_t nId);
    // The running package download reached `nPercent`.
    void OnDownloadProgress(int32_t nPercent);
    // The window's cancel and close buttons: tell the owner once per install.
    void OnCancelClicked();
    void OnCloseClicked();

    uint32_t m_nCurIndex = 1;  // 1 + packages finished in this install
    int32_t m_nPercent = 0;    // last percentage received in this install
    bool m_bCallbackArmed = true;

private:
    static bool IsPlainFolderName(const std::string& name);
    size_t PackageCount() const;
    void InstallPackage(const PluginInfo& plugin);
    void QueueDownload(const PluginInfo& plugin, const std::u16string& packageDir);
    void CopyPackageFiles(const std::u16string& packageDir, const std::u16string& wideName) const;
    void FinishingCheck();
    void UpdateStatus();
    void Disarm(void (IDownloadDlgCallback::*notify)());

    IDownloadDlgCallback* m_pCallback;
    IInstallProgressView* m_pView;
    CDownloadModule& m_engine;
};
