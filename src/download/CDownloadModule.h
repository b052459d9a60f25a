#pragma once
// The download engine: a queue of tasks served in order by a few worker lanes,
// which download files side by side (at most downloads_per_host at once from one
// host, over the shared connection cache) and tell the UI thread through the
// notify center ("kz_downloadprogress", "kz_downloadsuccess"), each event with
// its task's kind, id and install. The same object carries the
// catalogue requests and their HTTP client; those run on the calling (UI)
// thread and never touch the queue.
//
// Failures: a refused task (queue full) is logged and deleted; a failed package
// download is reported with ReportInstallResult(name, false) (the task's name, or
// the package map's name for its id). Every failed or refused file task raises
// "kz_downloadfailure" with a short cause, so that whoever waits for it hears.
// A transient failure (a cut or reset line, a timeout, HTTP 5xx, 408, 429) is
// tried again up to three times, resuming where the file stopped; the failure
// is reported once, after the last attempt. A package's bytes are bounded by
// max_package_mb, a picture's by max_answer_mb; one over its bound fails at
// once, its partial file removed, with the bound named as the cause. Addresses
// in failure causes and debugger lines carry no user name or password. Stopping (destruction) aborts a transfer in flight
// through the progress sink and deletes the tasks still waiting; a transfer
// aborted that way is not reported as failed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/CHttpClient.h"
#include "catalogue/CatalogueRequest.h"
#include "catalogue/DownloadToFile.h"
#include "catalogue/IDownloadProgressSink.h"
#include "catalogue/ToolInfo.h"
#include "download/CBaseTask.h"
#include "download/CThreadObject.h"
#include "download/DownloadFileTask.h"
#include "toolkit/core/IObject.h"

class CAnswerCache;
class ZipStreamFollower;
class CHttpParamMaker;

class CDownloadModule : public CThreadObject,
                        public IDownloadProgressSink,
                        public soui::SObjectImpl<soui::IObject> {
public:
    static constexpr size_t kMaxWaitingTasks = 10000;

    // The program's engine, made on first use and destroyed at exit.
    static CDownloadModule& get_instance();

    // Tests and tools may run engines of their own.
    CDownloadModule();
    ~CDownloadModule();

    // Takes ownership of `task` and queues it; a task beyond the limit is
    // deleted and logged, the caller is not told. Any thread.
    void add_task(CBaseTask* task);
    // Number of tasks waiting (not those running).
    size_t task_count() const;
    // True when no task waits and none runs: every event of the tasks taken so
    // far has been fired.
    bool is_idle() const;

    // How many downloads from one host run at once (1..16); by default the
    // setting downloads_per_host. Takes effect at the next start().
    void SetDownloadsPerHost(int width);
    int DownloadsPerHost() const { return m_nPerHost; }

    // Opens up to `count` connections to the origin of `url` in the shared
    // connection cache, side by side, without waiting for them, so that the
    // downloads that follow find them ready. Any thread; a failure costs nothing.
    // While a warm-up is under way, another does nothing.
    void WarmConnections(const std::string& url, int count);

    // Runs one download on the calling thread (a worker lane, or a test).
    void run_task(DownloadFileTask* task);
    int32_t on_download_progress(int64_t total, int64_t now) override;

    // Who hears of a failed download: ReportInstallResult(name, false) unless
    // replaced. Set it before start(); it is called on the worker thread.
    using FailureReporter = std::function<void(const std::string& name)>;
    void SetFailureReporter(FailureReporter reporter);

    // The answer cache the catalogue requests use (none until set): kKeep keeps
    // every answer that its reader found usable, and the package records of a
    // package answer, under the service's base address; kFallBack also answers
    // a whole operation from the cache when the service cannot be reached
    // (IsServiceUnreachable: refused, host not found, a proxy or front in the
    // way, timeout; never an untrusted certificate) and the same service was
    // asked the same before; kOnly answers whole operations only from the
    // cache and sends nothing; kOff neither keeps nor reads. A request the
    // cache cannot answer fails as an unreachable one.
    enum class CacheUse { kOff, kKeep, kFallBack, kOnly };
    void SetAnswerCache(CAnswerCache* cache, CacheUse use);
    CAnswerCache* answerCache() const { return m_pAnswerCache; }
    CacheUse cacheUse() const { return m_eCacheUse; }

    // The catalogue requests (UI thread). They fill CAppData as their
    // descriptions in CDownloadModuleCatalogue.cpp say; lists are empty on failure.
    void LoadGameInfo();
    void LoadTags(const std::string& type);
    std::vector<ToolInfo> LoadAllTools();
    std::vector<ToolInfo> QueryToolPage(int32_t page, const std::string& tagId, const std::string& toolName);
    std::vector<ToolInfo> QueryToolsByTags(const std::string& tagId1, const std::string& tagId2);
    void QueryStartGameData(const std::string& toolInfoIds);
    // The same requests in steps, for callers that post off the UI thread (the
    // main window): build on the UI thread, post anywhere with a client of its
    // own, read on the UI thread. The readers write the same debugger lines and
    // fill CAppData as the whole operations do; StartGameDataRequest empties
    // the package map.
    static CatalogueRequest GameInfoRequest();
    static CatalogueRequest TagsRequest(const std::string& type);
    static CatalogueRequest AllToolsRequest();
    static CatalogueRequest ToolPageRequest(int32_t page, const std::string& tagId, const std::string& toolName);
    // The same two for a game id given here rather than read from CAppData.
    static CatalogueRequest AllToolsRequest(int32_t gameId);
    static CatalogueRequest ToolPageRequest(int32_t gameId, int32_t page, const std::string& tagId,
                                            const std::string& toolName);
    static CatalogueRequest ToolsByTagsRequest(const std::string& tagId1, const std::string& tagId2);
    static CatalogueRequest StartGameDataRequest(const std::string& toolInfoIds);
    static CatalogueReply PostCatalogue(CHttpClient& client, const CatalogueRequest& request);
    void ReadGameInfo(const CatalogueReply& reply);
    // The game id ReadGameInfo leaves in CAppData when it held `current` before
    // (any thread: nothing is written).
    static int32_t GameIdIn(const CatalogueReply& reply, int32_t current);
    void ReadTags(const CatalogueReply& reply);
    std::vector<ToolInfo> ReadAllTools(const CatalogueReply& reply);
    // ReadAllTools in two steps, for a caller that reads the large answer off
    // the UI thread: parse (any thread, no CAppData; the records by id, the
    // first of an id kept; empty on failure), then store (UI thread: the
    // debugger line, and the records moved into the tool maps, where an id
    // already present keeps its record).
    // With a cache, a usable answer is kept there on the calling thread.
    static std::map<int32_t, ToolInfo> ParseAllTools(const CatalogueReply& reply, CAnswerCache* cache = nullptr);
    void StoreAllTools(const CatalogueReply& reply, std::map<int32_t, ToolInfo>& tools);
    std::vector<ToolInfo> ReadToolPage(const CatalogueReply& reply);
    std::vector<ToolInfo> ReadToolsByTags(const CatalogueReply& reply);
    void ReadStartGameData(const CatalogueReply& reply);

    // Sends these requests at once, each on a client of its own, and waits for
    // them all; a whole operation called afterwards with the same request takes
    // its reply (and leaves m_client as its own post would have) instead of
    // posting again, with the cache rules of a post of its own. Replies left
    // over are dropped by the next PostAhead. Only the cache mode kOnly sends
    // nothing here. Calling thread.
    void PostAhead(const std::vector<CatalogueRequest>& requests);

    // The game-path query of cafe machines on m_client: the game folder, or
    // empty. An answer that names a folder is kept in the cache; one is read
    // from it as for the catalogue requests.
    std::u16string QueryGamePath(const std::string& gameId);

    CHttpClient m_client;
    // Whether the last catalogue page answer passed its checks (an empty page
    // and a broken answer both give an empty list).
    bool m_bAnswerUsable = false;
    // Whether the last whole operation was answered from the cache, and when the
    // oldest cached answer used so far arrived (0: none was used).
    bool m_bAnswerFromCache = false;
    int64_t m_nOldestCachedMs = 0;
    // Why the first cached answer stood in: the service's outcome then (kNone
    // when the cache was asked alone, --offline).
    Outcome m_offlineCause;

protected:
    uint32_t run() override;

private:
    // A task with the host its address goes to (empty when none), read once
    // when it is queued: lanes look through the queue often.
    struct HostedTask {
        CBaseTask* task = nullptr;
        std::string host;
    };
    HostedTask TakeTask();
    void TaskDone(const std::string& host);
    void RunLane();
    void OnStopAsked() override;
    // Holds a lane's next request a share of the host's answer time after the
    // last one another lane sent there; true when the engine stops meanwhile.
    bool SpaceFromOtherLanes(const std::string& host);
    // A download of `host` whose rest comes within the host's answer time
    // gives its place up early, so that the next request's first byte comes
    // as its last: at most downloads_per_host bodies come at once, and the
    // line does not idle a round trip between them.
    void NoteEndingSoon(const std::string& host, bool ending);
    void FireProgress(const DownloadFileTask& task, int64_t total, int64_t now);
    friend class TaskProgress;
    // `follower`, when given, gives up at the first retry.
    DownloadResult DownloadWithRetries(const std::string& url, const std::filesystem::path& savePath,
                                       const BodyLimit& limit, IDownloadProgressSink& progress,
                                       ZipStreamFollower* follower = nullptr);
    void ReportFailure(const DownloadFileTask& task);
    void FireFailure(const DownloadFileTask& task, const std::string& cause, const Outcome& outcome = {});
    CatalogueReply PostCatalogue(const CatalogueRequest& request);
    bool TakeAhead(const CatalogueRequest& request, CatalogueReply& reply);
    bool AnswerFromCache(CatalogueReply& reply);
    void KeepAnswer(const CatalogueReply& reply) const;
    static void KeepAnswer(CAnswerCache* cache, const CatalogueReply& reply);
    static void LogStatus(const char* label, const CatalogueReply& reply);

    std::deque<HostedTask> m_tasks;
    mutable std::mutex m_lockTasks;
    std::condition_variable m_taskArrived;
    size_t m_nTasksRunning = 0;              // guarded by m_lockTasks
    std::map<std::string, int> m_hostsBusy;  // downloads running per host; guarded by m_lockTasks
    std::map<std::string, std::chrono::steady_clock::time_point> m_lastStart;  // per host; guarded by m_lockTasks
    std::map<std::string, int> m_hostsEnding;  // downloads per host that end within its answer time; guarded by m_lockTasks
    int m_nPerHost = 0;
    std::atomic<bool> m_bNotifyProgress{false};
    std::vector<std::thread> m_warmers;  // guarded by m_lockTasks
    std::atomic<int> m_nWarming{0};      // warm-ups not yet ended
    FailureReporter m_failureReporter;
    CAnswerCache* m_pAnswerCache = nullptr;
    CacheUse m_eCacheUse = CacheUse::kOff;
    struct AheadReply {
        CatalogueReply reply;
        CHttpClient client;
    };
    std::vector<AheadReply> m_ahead;
};
