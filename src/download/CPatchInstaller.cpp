/*
 * Drives one install at a time from the selected packages to a single notice to the owner. Each
 * package is refused at once, handed to the worker because the store has it, or queued for
 * download and handed over when the archive arrives. Downloads and deliveries carry the install id
 * they began under, and events compare it with the current one to decide whether they count.
 * Whichever way a package ends, it passes through PackageFinished, which advances the index that
 * decides when the install is over. The subscriptions made in the constructor must be undone
 * before the object goes.
 */
#include "download/CPatchInstaller.h"

#include <algorithm>
#include <atomic>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "download/CInstallWorker.h"
#include "download/CPackageStore.h"
#include "download/DownloadFileTask.h"
#include "download/EventKZDownloadFailure.h"
#include "download/EventKZPackageDone.h"
#include "download/IDownloadDlgCallback.h"
#include "download/IInstallProgressView.h"
#include "platform/IsPlainFileName.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"
#include "toolkit/core/SNotifyCenter.h"

namespace {

constexpr char16_t kStatusPrefix[] = u"插件下载中...";

// Process-wide, so that no two installers ever share an install id.
std::atomic<int32_t> g_lastInstallId{0};

std::u16string Number(long long value) { return platform::Utf8ToWide(std::to_string(value)); }

// "插件下载中...<percent>%(<index>/<count>)"
std::u16string StatusLine(long long percent, long long index, long long count) {
    return kStatusPrefix + Number(percent) + u"%(" + Number(index) + u"/" + Number(count) + u")";
}

// The return value is built while the guard still holds the lock, so callers can walk their copy
// without it.
std::map<int32_t, PluginInfo> CopyOfPackages() {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    return app.m_mapPluginInfo;
}

// Reads both folders anew at each call, so a changed folder applies from the next use on.
CPackageStore Store() {
    const CAppData& app = CAppData::GetInstance();
    return CPackageStore(app.m_strModDir, app.m_strDnfModDir);
}

}  // namespace

CPatchInstaller::CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view, CDownloadModule& engine)
    : m_pCallback(callback), m_pView(view), m_engine(engine), m_worker(std::make_unique<CInstallWorker>()) {
    // The event types are registered first, because a subscription needs an event the center
    // knows.
    auto& center = soui::SNotifyCenter::getSingleton();
    center.addEvent<EventKZDownloadFailure>();
    center.addEvent<EventKZPackageDone>();
    center.subscribeEvent(EventKZDownloadFailure::EventID, soui::Subscriber(&CPatchInstaller::OnEvent, this));
    center.subscribeEvent(EventKZPackageDone::EventID, soui::Subscriber(&CPatchInstaller::OnEvent, this));
}

CPatchInstaller::CPatchInstaller(IDownloadDlgCallback* callback, IInstallProgressView* view)
    : CPatchInstaller(callback, view, CDownloadModule::get_instance()) {}

CPatchInstaller::~CPatchInstaller() {
    // Runs before any member is destroyed, so no event can reach a half-destroyed installer. Each
    // Subscriber must name the same method and object as in the constructor to match it.
    auto& center = soui::SNotifyCenter::getSingleton();
    center.unsubscribeEvent(EventKZDownloadFailure::EventID, soui::Subscriber(&CPatchInstaller::OnEvent, this));
    center.unsubscribeEvent(EventKZPackageDone::EventID, soui::Subscriber(&CPatchInstaller::OnEvent, this));
}

bool CPatchInstaller::IsPlainFolderName(const std::string& name) { return platform::IsPlainFileName(name); }

bool CPatchInstaller::IsIdle() const { return m_queued.empty() && m_nDelivering == 0; }

void CPatchInstaller::StartInstall() {
    // From here on, events carrying an older id fail the comparison with m_nInstallId. m_queued
    // and m_nDelivering are not reset, since they still hold work of earlier installs.
    m_nInstallId = ++g_lastInstallId;
    m_nCurIndex = 1;
    m_nPercent = 0;
    m_bCallbackArmed = true;
    m_failures.clear();
    m_delivered.clear();
    // A copy: the owner's callbacks may run nested event loops that touch the map.
    const std::map<int32_t, PluginInfo> packages = CopyOfPackages();
    m_nPackageCount = packages.size();
    // With no package nothing would reach PackageFinished, so the owner is told here, by the
    // cancel notice rather than the finish one.
    if (packages.empty()) Disarm(&IDownloadDlgCallback::OnDownloadDlgCancel);
    // Must come before the loop: a refused name ends its package inside the loop and already moves
    // the status on.
    if (m_pView) {
        m_pView->SetStatusText(StatusLine(0, 1, static_cast<long long>(packages.size())));
        m_pView->SetProgressValue(0, false);
    }
    for (const auto& [id, plugin] : packages) InstallPackage(plugin);
}

void CPatchInstaller::InstallPackage(const PluginInfo& plugin) {
    // The name becomes a folder below the store: it must not reach elsewhere.
    if (!IsPlainFolderName(plugin.name)) {
        // A refused package reaches neither the engine nor the worker, so its result is reported
        // here.
        ReportInstallResult(plugin.name, false);
        PackageFailed(plugin.toolInfoId, plugin.name, "refused package name");
        return;
    }
    if (Store().IsPresent(plugin)) {
        // The empty archive path means there is nothing to extract, only the present package to
        // deliver.
        SubmitDelivery(m_nInstallId, plugin, {});
        return;
    }
    QueueDownload(plugin);
}

void CPatchInstaller::QueueDownload(const PluginInfo& plugin) {
    const CPackageStore store = Store();
    const std::u16string archive = store.NewArchivePath(plugin.name);
    auto* task = new DownloadFileTask(CAppData::AnsiToUtf8(plugin.downloadUrl), platform::WideToAnsi(archive),
                                      kKindPackage, plugin.toolInfoId);
    task->m_nInstallId = m_nInstallId;
    task->m_strName = plugin.name;
    task->m_pFollower = std::make_shared<ZipStreamFollower>(store.NewStagingPath(plugin.name), ExtractLimits::FromSettings());
    // Recorded before the engine gets the task, so that its events find the entry. Task and entry
    // share one follower, which therefore outlives the task until delivery.
    m_queued[{m_nInstallId, plugin.toolInfoId}] = Queued{plugin, archive, task->m_pFollower};
    ReportDownloadStart(plugin.name);
    m_engine.add_task(task);
}

void CPatchInstaller::SubmitDelivery(int32_t installId, const PluginInfo& plugin, const std::u16string& archive,
                                     std::shared_ptr<ZipStreamFollower> follower) {
    const CAppData& app = CAppData::GetInstance();
    // Counts jobs of all installs; OnPackageDone takes each one off again, whatever its outcome.
    ++m_nDelivering;
    m_worker->Submit(
        CInstallWorker::Job{installId, plugin, archive, app.m_strModDir, app.m_strDnfModDir, std::move(follower)});
}

void CPatchInstaller::OnDownloadSuccess(int32_t nId, int32_t installId) {
    auto it = m_queued.find({installId, nId});
    if (it == m_queued.end()) {
        // Not a download of ours: nothing to deliver, but it ends its package.
        if (installId == m_nInstallId) PackageFinished();
        return;
    }
    // Moved out before the erase, because SubmitDelivery takes the plugin and archive by
    // reference.
    Queued queued = std::move(it->second);
    m_queued.erase(it);
    // Also for an earlier install: its package is still finished on disk.
    SubmitDelivery(installId, queued.plugin, queued.archive, std::move(queued.follower));
}

bool CPatchInstaller::OnEvent(soui::EventArgs* e) {
    // Returns false even when the failure was ours, leaving the event open to other subscribers.
    if (e->GetID() == EventKZDownloadFailure::EventID) {
        auto* failure = static_cast<EventKZDownloadFailure*>(e);
        if (failure->strKind == kKindPackage) OnDownloadFailure(failure->nId, failure->nInstallId, failure->strCause, failure->outcome);
        return false;
    }
    // The sender check keeps another installer's deliveries from lowering this one's count.
    if (e->GetID() == EventKZPackageDone::EventID && e->sender == m_worker.get()) {
        auto* done = static_cast<EventKZPackageDone*>(e);
        OnPackageDone(done->nId, done->nInstallId, done->strName, done->outcome.kind, done->outcome.cause);
        return true;
    }
    return false;
}

void CPatchInstaller::OnDownloadFailure(int32_t nId, int32_t installId, const std::string& cause,
                                        const Outcome& outcome) {
    auto it = m_queued.find({installId, nId});
    if (it == m_queued.end()) return;  // another installer's download
    // A copy, since the erase below destroys the entry that holds the name.
    const std::string name = it->second.plugin.name;
    m_queued.erase(it);
    // The engine has reported it already.
    if (installId == m_nInstallId) PackageFailed(nId, name, cause, outcome);
}

void CPatchInstaller::OnPackageDone(int32_t nId, int32_t installId, const std::string& name, int kind,
                                    const std::string& cause) {
    // Done before the install id is looked at, so that IsIdle also becomes true after jobs of an
    // earlier install.
    if (m_nDelivering > 0) --m_nDelivering;
    const bool current = installId == m_nInstallId;
    if (kind == PackageOutcome::kNeedsDownload) {
        // It left the store between our look and the worker's: fetch it after all.
        if (!current) return;
        // The index does not advance when the package is queued again: it ends only with its
        // second attempt. The lookup relies on the map being keyed by toolInfoId.
        const std::map<int32_t, PluginInfo> packages = CopyOfPackages();
        auto it = packages.find(nId);
        if (it != packages.end()) QueueDownload(it->second);
        else PackageFailed(nId, name, "package no longer in the selection");
        return;
    }
    const bool delivered = kind == PackageOutcome::kDelivered;
    // An earlier install's result is reported too; only the bookkeeping below is kept to the
    // current one.
    ReportInstallResult(name, delivered);
    if (!current) return;
    if (!delivered) {
        PackageFailed(nId, name, cause);
        return;
    }
    // In the install's order (by id), whichever ended first: what follows may
    // place them in this order.
    m_delivered.insert(std::upper_bound(m_delivered.begin(), m_delivered.end(), nId), nId);
    PackageFinished();
}

void CPatchInstaller::PackageFailed(int32_t nId, const std::string& name, const std::string& cause,
                                    const Outcome& outcome) {
    // Recorded before PackageFinished, which may notify the owner, who then reads Failures().
    m_failures.push_back(FailedPackage{nId, name, cause, outcome});
    PackageFinished();
}

void CPatchInstaller::PackageFinished() {
    ++m_nCurIndex;
    FinishingCheck();
}

void CPatchInstaller::OnDownloadProgress(int32_t nPercent) {
    m_nPercent = nPercent;
    UpdateStatus();
    if (m_pView) m_pView->SetProgressValue(nPercent, true);
}

// Only tells the owner: queued downloads and worker jobs run on.
void CPatchInstaller::OnCancelClicked() { Disarm(&IDownloadDlgCallback::OnDownloadDlgCancel); }

void CPatchInstaller::OnCloseClicked() { Disarm(&IDownloadDlgCallback::OnDownloadDlgClose); }

void CPatchInstaller::FinishingCheck() {
    // The index starts at 1, so with three packages it reads 2, 3 and then 4 as they end, and only
    // 4 exceeds the count.
    if (m_nCurIndex > m_nPackageCount) {
        Disarm(&IDownloadDlgCallback::OnDownloadDlgFinish);
        return;
    }
    UpdateStatus();
}

void CPatchInstaller::UpdateStatus() {
    if (m_pView) m_pView->SetStatusText(StatusLine(m_nPercent, m_nCurIndex, static_cast<long long>(m_nPackageCount)));
}

void CPatchInstaller::Disarm(void (IDownloadDlgCallback::*notify)()) {
    if (!m_bCallbackArmed) return;
    // Cleared before the call, because the owner may re-enter from it: a second notice is then
    // blocked, and a StartInstall made there keeps its newly set flag.
    m_bCallbackArmed = false;
    if (m_pCallback) (m_pCallback->*notify)();
}
