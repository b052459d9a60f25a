#include "download/CDownloadModule.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "state/CAppData.h"
#include "catalogue/DownloadToFile.h"
#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadFailure.h"
#include "download/EventKZDownloadSuccess.h"
#include "download/IsFileUrl.h"
#include "platform/CurlHandle.h"
#include "platform/DebugOutput.h"
#include "platform/RedactUrl.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"
#include "toolkit/core/SNotifyCenter.h"

namespace {

// The worker wakes when a task arrives; this is only the longest it sleeps
// before it looks at a stop request again.
constexpr auto kIdleWait = std::chrono::milliseconds(20);

// A download that fails for a transient reason is tried again after 1, 2 and 4 s
// (or what the server's Retry-After asks, within reason).
constexpr int kRetries = 3;
constexpr int kFirstPauseSeconds = 1;
constexpr int kLongestPauseSeconds = 30;

// The percentage of now/total, raised to the next whole number; -1 when it
// does not fit into 32 bits (so that it fails the 0..100 test).
int64_t Percentage(int64_t total, int64_t now) {
    double percent = 0;
    if (total == 0) percent = 0;
    else if (now == total) percent = 100;
    else percent = static_cast<double>(now) / static_cast<double>(total) * 100;
    double raised = std::ceil(percent);
    if (!(raised >= INT32_MIN && raised <= INT32_MAX)) return -1;
    return static_cast<int32_t>(raised);
}

void FireAsync(soui::EventArgs* e) {
    soui::SNotifyCenter::getSingleton().FireEventAsync(e);
    e->Release();
}

}  // namespace

CDownloadModule& CDownloadModule::get_instance() {
    static CDownloadModule instance;
    return instance;
}

CDownloadModule::CDownloadModule()
    : m_failureReporter([](const std::string& name) { ReportInstallResult(name, false); }) {
    SetName("CDownloadModule");
    // The worker uses these process-wide objects until the engine stops it; made
    // first, they are destroyed after the engine at exit.
    soui::SNotifyCenter::getSingleton();
    CAppData::GetInstance();
    platform::Settings::Get();
    // Same for the TLS library: its exit handler, registered when libcurl first
    // starts, must run after the worker has ended, or the worker's per-thread
    // state is never freed.
    platform::CurlHandle initialiseCurl;
}

CDownloadModule::~CDownloadModule() {
    stop();
    std::lock_guard<std::mutex> guard(m_lockTasks);
    for (CBaseTask* task : m_tasks) delete task;
    m_tasks.clear();
}

void CDownloadModule::SetFailureReporter(FailureReporter reporter) {
    m_failureReporter = std::move(reporter);
}

void CDownloadModule::add_task(CBaseTask* task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> guard(m_lockTasks);
        if (m_tasks.size() < kMaxWaitingTasks) {
            m_tasks.push_back(task);
            m_taskArrived.notify_one();
            return;
        }
    }
    platform::OutputDebugStringA("task query size >= 10000");
    // A refused package must still end its install.
    if (task->m_nType == TASK_DOWNLOAD_FILE) FireFailure(*static_cast<DownloadFileTask*>(task), "download queue full");
    delete task;
}

size_t CDownloadModule::task_count() const {
    std::lock_guard<std::mutex> guard(m_lockTasks);
    return m_tasks.size();
}

bool CDownloadModule::is_idle() const {
    std::lock_guard<std::mutex> guard(m_lockTasks);
    return m_tasks.empty() && !m_bTaskRunning;
}

CBaseTask* CDownloadModule::TakeTask() {
    std::unique_lock<std::mutex> guard(m_lockTasks);
    if (m_tasks.empty()) m_taskArrived.wait_for(guard, kIdleWait);
    if (m_tasks.empty()) return nullptr;
    CBaseTask* task = m_tasks.front();
    m_tasks.pop_front();
    m_bTaskRunning = true;
    return task;
}

void CDownloadModule::TaskDone() {
    std::lock_guard<std::mutex> guard(m_lockTasks);
    m_bTaskRunning = false;
}

uint32_t CDownloadModule::run() {
    // One task per pass; an empty queue waits for the next task.
    while (!IsStopping()) {
        if (CBaseTask* task = TakeTask()) {
            if (task->m_nType == TASK_DOWNLOAD_FILE) run_task(static_cast<DownloadFileTask*>(task));
            delete task;
            TaskDone();
        }
    }
    return 0;
}

void CDownloadModule::run_task(DownloadFileTask* task) {
    if (task->m_strKind == kKindPicture) m_bNotifyProgress = false;
    else if (task->m_strKind == kKindPackage) m_bNotifyProgress = true;

    if (!IsFileUrl(task->m_strUrl)) {
        ReportFailure(*task);
        FireFailure(*task, "not a file address: " + platform::RedactUrl(task->m_strUrl));
        return;
    }
    std::filesystem::path savePath(platform::AnsiToWide(task->m_strSavePath));
    // A picture is as small as an answer; anything else may be a whole package.
    const BodyLimit limit = task->m_strKind == kKindPicture ? AnswerLimit() : PackageLimit();
    DownloadResult result = DownloadWithRetries(task->m_strUrl, savePath, limit);
    if (result.success) {
        auto* e = new EventKZDownloadSuccess(this);
        e->strKind = task->m_strKind;
        e->nId = task->m_nId;
        e->nInstallId = task->m_nInstallId;
        FireAsync(e);
        return;
    }
    // Our own abort at shutdown is not a failed download.
    if (IsStopping()) return;
    ReportFailure(*task);
    platform::OutputDebugStringA(CAppData::Utf8ToAnsi("下载Url"));
    platform::OutputDebugStringA(platform::RedactUrl(task->m_strUrl));
    platform::OutputDebugStringA(CAppData::Utf8ToAnsi("下载失败！！！"));
    FireFailure(*task, DownloadFailureCause(result, task->m_strUrl), result.outcome);
}

DownloadResult CDownloadModule::DownloadWithRetries(const std::string& url, const std::filesystem::path& savePath,
                                                    const BodyLimit& limit) {
    DownloadResult result;
    for (int attempt = 0;; ++attempt) {
        DownloadOptions options;
        // A later attempt continues from the bytes already written when the server allows it.
        options.resume = attempt > 0;
        options.keepPartial = true;
        options.limit = limit;
        result = DownloadToFile(url, {}, savePath, this, options);
        if (result.success || IsStopping() || attempt == kRetries) break;
        if (result.code == CURLE_HTTP_RETURNED_ERROR && result.httpStatus == 416) {
            DiscardPartialDownload(savePath);  // the range no longer fits the file: start over
        } else if (!IsTransientFailure(result)) {
            break;
        }
        const int pause = result.retryAfterSeconds > 0 ? std::min(result.retryAfterSeconds, kLongestPauseSeconds)
                                                       : kFirstPauseSeconds << attempt;
        if (SleepUnlessStopping(pause * 1000)) break;
    }
    if (!result.success) DiscardPartialDownload(savePath);
    return result;
}

void CDownloadModule::FireFailure(const DownloadFileTask& task, const std::string& cause, const Outcome& outcome) {
    auto* e = new EventKZDownloadFailure(this);
    e->strKind = task.m_strKind;
    e->nId = task.m_nId;
    e->nInstallId = task.m_nInstallId;
    e->strCause = cause;
    e->outcome = outcome;
    FireAsync(e);
}

void CDownloadModule::ReportFailure(const DownloadFileTask& task) {
    // Only packages are reported: a failed picture says nothing about its
    // tool's package.
    if (task.m_strKind != kKindPackage) return;
    std::string name = task.m_strName;
    if (name.empty()) {
        // Under the map's lock: the UI thread may be refilling it for a new apply.
        auto guard = CAppData::GetInstance().LockPluginInfo();
        const auto& packages = CAppData::GetInstance().m_mapPluginInfo;
        auto it = packages.find(task.m_nId);
        if (it == packages.end()) return;
        name = it->second.name;
    }
    if (m_failureReporter) m_failureReporter(name);
}

int32_t CDownloadModule::on_download_progress(int64_t total, int64_t now) {
    int64_t percent = Percentage(total, now);
    if (static_cast<uint64_t>(percent) <= 100 && m_bNotifyProgress) {
        auto* e = new EventKZDownFileProgress(this);
        e->nProgress = static_cast<int32_t>(percent);
        e->nBytesNow = now;
        e->nBytesTotal = total;
        FireAsync(e);
    }
    // Going on is the rule; only a stopping engine aborts its transfer.
    return IsStopping() ? 1 : 0;
}
