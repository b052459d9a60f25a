#include "download/CDownloadModule.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "archive/ZipStreamFollower.h"
#include "state/CAppData.h"
#include "catalogue/DownloadToFile.h"
#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadFailure.h"
#include "download/EventKZDownloadSuccess.h"
#include "download/IsFileUrl.h"
#include "platform/AnswerLatency.h"
#include "platform/CurlHandle.h"
#include "platform/DebugOutput.h"
#include "platform/RedactUrl.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "platform/UrlHost.h"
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

std::string HostOfTask(const CBaseTask& task) {
    if (task.m_nType != TASK_DOWNLOAD_FILE) return {};
    return platform::UrlHost(static_cast<const DownloadFileTask&>(task).m_strUrl);
}

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// One request without a body to the origin of `url`, to leave its connection in
// the shared cache; ends early when `stopping` is set.
void WarmOneConnection(const std::string& origin, const ManualResetEvent* stopping) {
    platform::CurlHandle curl;
    if (!curl) return;
    CURL* h = curl.get();
    curl.ApplyTrustSettings();
    curl_easy_setopt(h, CURLOPT_URL, origin.c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, DiscardBody);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<ManualResetEvent*>(stopping));
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, +[](void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<const ManualResetEvent*>(flag)->IsSet() ? 1 : 0;
    });
    curl_easy_perform(h);
}

// Passes a download's progress on and wakes the follower that unpacks the
// bytes already on disk.
class FollowedProgress : public IDownloadProgressSink {
public:
    FollowedProgress(IDownloadProgressSink& inner, ZipStreamFollower& follower) : m_inner(inner), m_follower(follower) {}
    int32_t on_download_progress(int64_t total, int64_t now) override {
        m_follower.Grew(total > 0 ? static_cast<uint64_t>(total) : 0);
        return m_inner.on_download_progress(total, now);
    }

private:
    IDownloadProgressSink& m_inner;
    ZipStreamFollower& m_follower;
};

}  // namespace

// The progress of one running download, told with its task's kind, id and
// install; and, once the rest of its body will have come within its host's
// answer time, its lane's place is given up early (see NoteEndingSoon).
class TaskProgress : public IDownloadProgressSink {
public:
    TaskProgress(CDownloadModule& engine, const DownloadFileTask& task)
        : m_engine(engine), m_task(task), m_host(platform::UrlHost(task.m_strUrl)) {}
    ~TaskProgress() override { NoteEnding(false); }
    TaskProgress(const TaskProgress&) = delete;
    TaskProgress& operator=(const TaskProgress&) = delete;

    int32_t on_download_progress(int64_t total, int64_t now) override {
        m_engine.FireProgress(m_task, total, now);
        NoteEnding(EndsWithinAnswerTime(total, now));
        return m_engine.IsStopping() ? 1 : 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    // Counted from the request, its wait for the first byte included: bytes
    // come in bursts, and a burst's own speed would promise too much.
    bool EndsWithinAnswerTime(int64_t total, int64_t now) {
        if (now < m_lastNow) {  // a new attempt starts over
            m_since = Clock::now();
            m_bytesSince = now;
        }
        m_lastNow = now;
        if (total <= 0 || now <= m_bytesSince || now >= total) return false;
        const auto latency = platform::AnswerLatency(m_host);
        if (latency.count() == 0) return false;
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_since);
        // The rest at the rate seen so far.
        const double restMicros = static_cast<double>(total - now) * static_cast<double>(elapsed.count()) /
                                  static_cast<double>(now - m_bytesSince);
        return restMicros <= static_cast<double>(latency.count());
    }

    void NoteEnding(bool ending) {
        if (ending == m_ending || m_host.empty()) return;
        m_ending = ending;
        m_engine.NoteEndingSoon(m_host, ending);
    }

    CDownloadModule& m_engine;
    const DownloadFileTask& m_task;
    const std::string m_host;
    bool m_ending = false;
    Clock::time_point m_since = Clock::now();
    int64_t m_bytesSince = 0;
    int64_t m_lastNow = 0;
};

CDownloadModule& CDownloadModule::get_instance() {
    static CDownloadModule instance;
    return instance;
}

CDownloadModule::CDownloadModule()
    : m_failureReporter([](const std::string& name) { ReportInstallResult(name, false); }) {
    SetName("CDownloadModule");
    m_nPerHost = platform::Settings::Get().DownloadsPerHost();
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
    std::vector<std::thread> warmers;
    {
        std::lock_guard<std::mutex> guard(m_lockTasks);
        for (const HostedTask& waiting : m_tasks) delete waiting.task;
        m_tasks.clear();
        warmers.swap(m_warmers);
    }
    // stop() has set the stop event, which ends a warm-up still in flight.
    m_hStopEvent.Set();
    for (std::thread& warmer : warmers) warmer.join();
}

void CDownloadModule::SetDownloadsPerHost(int width) { m_nPerHost = std::clamp(width, 1, 16); }

void CDownloadModule::WarmConnections(const std::string& url, int count) {
    const std::string host = platform::UrlHost(url);
    if (host.empty() || !platform::IsHttpsUrl(url)) return;
    const std::string origin = "https://" + host + "/";
    std::lock_guard<std::mutex> guard(m_lockTasks);
    // One warm-up at a time: the one under way opens the connections already.
    if (m_nWarming > 0) return;
    // Those of the last warm-up have ended (the window warms at every apply).
    for (std::thread& warmer : m_warmers) warmer.join();
    m_warmers.clear();
    m_nWarming = count;
    for (int i = 0; i < count; ++i)
        m_warmers.emplace_back([this, origin] {
            WarmOneConnection(origin, &m_hStopEvent);
            --m_nWarming;
        });
}

void CDownloadModule::SetFailureReporter(FailureReporter reporter) {
    m_failureReporter = std::move(reporter);
}

void CDownloadModule::add_task(CBaseTask* task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> guard(m_lockTasks);
        if (m_tasks.size() < kMaxWaitingTasks) {
            m_tasks.push_back(HostedTask{task, HostOfTask(*task)});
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
    return m_tasks.empty() && m_nTasksRunning == 0;
}

CDownloadModule::HostedTask CDownloadModule::TakeTask() {
    std::unique_lock<std::mutex> guard(m_lockTasks);
    // The first task in order whose host has a lane to spare; the others wait their turn.
    auto takeable = [&] {
        return std::find_if(m_tasks.begin(), m_tasks.end(), [&](const HostedTask& waiting) {
            if (waiting.task->m_nType != TASK_DOWNLOAD_FILE) return true;
            const std::string& host = waiting.host;
            auto busy = m_hostsBusy.find(host);
            if (busy == m_hostsBusy.end()) return true;
            // One request at a time may go ahead of a download that is ending.
            const bool ending = m_hostsEnding.count(host) > 0;
            return busy->second < m_nPerHost + (ending ? 1 : 0);
        });
    };
    auto it = takeable();
    if (it == m_tasks.end()) {
        // A stop asked after this look wakes the wait (OnStopAsked, under the lock).
        if (!IsStopping()) m_taskArrived.wait_for(guard, kIdleWait);
        if (IsStopping()) return {};
        it = takeable();
    }
    if (it == m_tasks.end()) return {};
    HostedTask running = std::move(*it);
    m_tasks.erase(it);
    if (running.task->m_nType == TASK_DOWNLOAD_FILE) ++m_hostsBusy[running.host];
    ++m_nTasksRunning;
    return running;
}

void CDownloadModule::TaskDone(const std::string& host) {
    {
        std::lock_guard<std::mutex> guard(m_lockTasks);
        --m_nTasksRunning;
        auto busy = m_hostsBusy.find(host);
        if (busy != m_hostsBusy.end() && --busy->second <= 0) m_hostsBusy.erase(busy);
    }
    // A task that waited for this host's lane may go now.
    m_taskArrived.notify_all();
}

uint32_t CDownloadModule::run() {
    // Twice the lanes of one host, so that pictures from another host never
    // hold the packages up; each host still gets at most m_nPerHost.
    std::vector<std::thread> lanes;
    for (int i = 1; i < 2 * m_nPerHost; ++i) lanes.emplace_back([this] { RunLane(); });
    RunLane();
    for (std::thread& lane : lanes) lane.join();
    return 0;
}

void CDownloadModule::OnStopAsked() {
    // Lanes waiting for a task end now rather than at their next look.
    std::lock_guard<std::mutex> guard(m_lockTasks);
    m_taskArrived.notify_all();
}

void CDownloadModule::RunLane() {
    // One task per pass; an empty queue waits for the next task.
    while (!IsStopping()) {
        HostedTask running = TakeTask();
        if (!running.task) continue;
        if (!running.host.empty() && SpaceFromOtherLanes(running.host)) {
            // Stopping: the task is dropped like the waiting ones.
            delete running.task;
            TaskDone(running.host);
            continue;
        }
        if (running.task->m_nType == TASK_DOWNLOAD_FILE) run_task(static_cast<DownloadFileTask*>(running.task));
        delete running.task;
        TaskDone(running.host);
    }
}

void CDownloadModule::NoteEndingSoon(const std::string& host, bool ending) {
    {
        std::lock_guard<std::mutex> guard(m_lockTasks);
        int& count = m_hostsEnding[host];
        count += ending ? 1 : -1;
        if (count <= 0) m_hostsEnding.erase(host);
    }
    // A lane that waits for this host's place may go now.
    if (ending) m_taskArrived.notify_all();
}

bool CDownloadModule::SpaceFromOtherLanes(const std::string& host) {
    // Lanes that start together wait out each round trip together while the
    // line idles; a lane a share of the round trip behind the last one keeps
    // it busy. One lane alone, or a host that answers at once, waits for nothing.
    const auto gap = platform::AnswerLatency(host) / m_nPerHost;
    std::chrono::steady_clock::time_point start;
    {
        std::lock_guard<std::mutex> guard(m_lockTasks);
        const auto now = std::chrono::steady_clock::now();
        auto& last = m_lastStart[host];
        start = m_hostsBusy[host] > 1 ? std::max(now, last + gap) : now;
        last = start;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(start - std::chrono::steady_clock::now());
    return wait.count() > 0 && SleepUnlessStopping(static_cast<int>(wait.count()));
}

void CDownloadModule::run_task(DownloadFileTask* task) {
    if (task->m_strKind == kKindPicture) m_bNotifyProgress = false;
    else if (task->m_strKind == kKindPackage) m_bNotifyProgress = true;
    TaskProgress progress(*this, *task);

    if (!IsFileUrl(task->m_strUrl)) {
        ReportFailure(*task);
        FireFailure(*task, "not a file address: " + platform::RedactUrl(task->m_strUrl));
        return;
    }
    std::filesystem::path savePath(platform::AnsiToWide(task->m_strSavePath));
    // A picture is as small as an answer; anything else may be a whole package.
    const BodyLimit limit = task->m_strKind == kKindPicture ? AnswerLimit() : PackageLimit();
    // A package is unpacked while it arrives; the follower reads what is on disk, the download never waits for it.
    ZipStreamFollower* follower = task->m_strKind == kKindPackage ? task->m_pFollower.get() : nullptr;
    std::optional<FollowedProgress> followed;
    if (follower) {
        follower->Start(PartialDownloadPath(savePath).string(), savePath.string());
        followed.emplace(progress, *follower);
    }
    IDownloadProgressSink& sink = followed ? static_cast<IDownloadProgressSink&>(*followed) : progress;
    DownloadResult result = DownloadWithRetries(task->m_strUrl, savePath, limit, sink, follower);
    if (follower) {
        if (result.success) follower->DownloadEnded();
        else follower->GiveUp();
    }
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
                                                    const BodyLimit& limit, IDownloadProgressSink& progress,
                                                    ZipStreamFollower* follower) {
    DownloadResult result;
    for (int attempt = 0;; ++attempt) {
        // A later attempt may rewrite bytes the follower has read already.
        if (attempt > 0 && follower) follower->GiveUp();
        DownloadOptions options;
        // A later attempt continues from the bytes already written when the server allows it.
        options.resume = attempt > 0;
        options.keepPartial = true;
        options.limit = limit;
        result = DownloadToFile(url, {}, savePath, &progress, options);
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
    // A progress without a task: the kind rule of the last task run decides.
    DownloadFileTask none({}, {}, {}, 0);
    FireProgress(none, total, now);
    // Going on is the rule; only a stopping engine aborts its transfer.
    return IsStopping() ? 1 : 0;
}

void CDownloadModule::FireProgress(const DownloadFileTask& task, int64_t total, int64_t now) {
    // Packages tell their progress, pictures never; another kind follows the last task run.
    const bool notify = task.m_strKind == kKindPackage || (task.m_strKind != kKindPicture && m_bNotifyProgress);
    int64_t percent = Percentage(total, now);
    if (static_cast<uint64_t>(percent) > 100 || !notify) return;
    auto* e = new EventKZDownFileProgress(this);
    e->nProgress = static_cast<int32_t>(percent);
    e->nBytesNow = now;
    e->nBytesTotal = total;
    e->strKind = task.m_strKind;
    e->nId = task.m_nId;
    e->nInstallId = task.m_nInstallId;
    FireAsync(e);
}
