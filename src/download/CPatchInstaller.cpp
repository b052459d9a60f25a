#include "download/CPatchInstaller.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <system_error>

#include "app/CAppData.h"
#include "download/CDownloadModule.h"
#include "download/DownloadFileTask.h"
#include "download/ExtractZip.h"
#include "download/IDownloadDlgCallback.h"
#include "download/IInstallProgressView.h"
#include "env/FileExists.h"
#include "env/NativePath.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kStatusPrefix[] = u"插件下载中...";
constexpr char16_t kMarkerFile[] = u"/Replace_Tool/KZReplaceTool.exe";
constexpr char16_t kNpkFolder[] = u"/Replace_Tool/Replace_Files/";

std::u16string Number(long long value) { return platform::Utf8ToWide(std::to_string(value)); }

// "插件下载中...<percent>%(<index>/<count>)"
std::u16string StatusLine(long long percent, long long index, long long count) {
    return kStatusPrefix + Number(percent) + u"%(" + Number(index) + u"/" + Number(count) + u")";
}

bool HasNpkExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == ".NPK";
}

std::map<int32_t, PluginInfo> CopyOfPackages() {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    return app.m_mapPluginInfo;
}

}  // namespace

CPatchInstaller::CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view, CDownloadModule& engine)
    : m_pCallback(callback), m_pView(view), m_engine(engine) {}

CPatchInstaller::CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view)
    : CPatchInstaller(callback, view, CDownloadModule::get_instance()) {}

bool CPatchInstaller::IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

size_t CPatchInstaller::PackageCount() const {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    return app.m_mapPluginInfo.size();
}

void CPatchInstaller::StartInstall() {
    m_nCurIndex = 1;
    m_nPercent = 0;
    m_bCallbackArmed = true;
    // A copy: the owner's callbacks may run nested event loops that touch the map.
    const std::map<int32_t, PluginInfo> packages = CopyOfPackages();
    if (packages.empty()) Disarm(&IDownloadDlgCallback::OnDownloadDlgCancel);
    if (m_pView) {
        m_pView->SetStatusText(StatusLine(0, 1, static_cast<long long>(packages.size())));
        m_pView->SetProgressValue(0, false);
    }
    for (const auto& [id, plugin] : packages) InstallPackage(plugin);
}

void CPatchInstaller::InstallPackage(const PluginInfo& plugin) {
    // The name becomes a folder below the store: it must not reach elsewhere.
    if (!IsPlainFolderName(plugin.name)) {
        ReportInstallResult(plugin.name, false);
        return;
    }
    const std::u16string wideName = platform::AnsiToWide(plugin.name);
    const std::u16string packageDir = CAppData::GetInstance().m_strModDir + wideName;
    if (FileExists(packageDir + kMarkerFile)) {
        ReportInstallResult(plugin.name, true);
        ++m_nCurIndex;
        FinishingCheck();
        CopyPackageFiles(packageDir, wideName);
        return;
    }
    QueueDownload(plugin, packageDir);
}

void CPatchInstaller::QueueDownload(const PluginInfo& plugin, const std::u16string& packageDir) {
    ::mkdir(NativePath(packageDir).c_str(), 0755);
    std::string savePath = platform::WideToAnsi(packageDir) + "/" + plugin.name + ".zip";
    std::string url = CAppData::AnsiToUtf8(plugin.downloadUrl);
    ReportDownloadStart(plugin.name);
    m_engine.add_task(new DownloadFileTask(std::move(url), std::move(savePath), kKindPackage, plugin.toolInfoId));
}

void CPatchInstaller::OnDownloadSuccess(int32_t nId) {
    ++m_nCurIndex;
    PluginInfo plugin;
    bool found = false;
    {
        CAppData& app = CAppData::GetInstance();
        auto guard = app.LockPluginInfo();
        auto it = app.m_mapPluginInfo.find(nId);
        if (it != app.m_mapPluginInfo.end()) {
            plugin = it->second;
            found = true;
        }
    }
    // A name that is not a plain folder name was never queued: it names no folder of ours.
    if (found && IsPlainFolderName(plugin.name)) {
        const std::u16string wideName = platform::AnsiToWide(plugin.name);
        const std::u16string packageDir = CAppData::GetInstance().m_strModDir + wideName;
        ReportInstallResult(plugin.name, true);
        const std::u16string archive = packageDir + u"/" + wideName + u".zip";
        if (ExtractZip(archive, packageDir)) CopyPackageFiles(packageDir, wideName);
        std::error_code ignored;
        fs::remove(NativePath(archive), ignored);
    }
    FinishingCheck();
}

void CPatchInstaller::OnDownloadProgress(int32_t nPercent) {
    m_nPercent = nPercent;
    UpdateStatus();
    if (m_pView) m_pView->SetProgressValue(nPercent, true);
}

void CPatchInstaller::OnCancelClicked() { Disarm(&IDownloadDlgCallback::OnDownloadDlgCancel); }

void CPatchInstaller::OnCloseClicked() { Disarm(&IDownloadDlgCallback::OnDownloadDlgClose); }

void CPatchInstaller::CopyPackageFiles(const std::u16string& packageDir, const std::u16string& wideName) const {
    const fs::path target = NativePath(CAppData::GetInstance().m_strDnfModDir + wideName + u"/");
    ::mkdir(target.c_str(), 0755);
    std::error_code ec;
    for (fs::directory_iterator it(NativePath(packageDir + kNpkFolder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        const std::string name = it->path().filename().native();
        if (!HasNpkExtension(name) || !it->is_regular_file(ignored)) continue;
        fs::copy_file(it->path(), target / name, fs::copy_options::overwrite_existing, ignored);
    }
}

void CPatchInstaller::FinishingCheck() {
    if (m_nCurIndex > PackageCount()) {
        Disarm(&IDownloadDlgCallback::OnDownloadDlgFinish);
        return;
    }
    UpdateStatus();
}

void CPatchInstaller::UpdateStatus() {
    if (m_pView) m_pView->SetStatusText(StatusLine(m_nPercent, m_nCurIndex, static_cast<long long>(PackageCount())));
}

void CPatchInstaller::Disarm(void (IDownloadDlgCallback::*notify)()) {
    if (!m_bCallbackArmed) return;
    m_bCallbackArmed = false;
    if (m_pCallback) (m_pCallback->*notify)();
}
