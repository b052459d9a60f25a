#pragma once
// The main window's catalogue requests off the UI thread. The window builds a
// request (CDownloadModule's *Request builders), posts it here with what to do
// with the answer; one worker thread posts the requests one at a time, in the
// order they came, with an HTTP client of its own, and the answer comes back to
// the UI thread through Qt's queue, where `done` reads it into CAppData (which
// has no lock) and runs the steps that follow.
//
// A request may come with a `prepare` step that runs on the worker after the
// post, for reading a large answer there (it must not touch CAppData); the
// UI thread's `done` then only takes its result in.
//
// Until Release() the answers are held back, so that the first requests can
// go out while the window is still being built; Release() hands over what
// has arrived by then, in order, and lets the rest through as they come.
//
// A request may also be posted as a builder that runs on the worker right
// before it is sent, for a request that needs an earlier answer (the start-up
// requests need the game id); the builder must not touch CAppData.
//
// A request of a superseding kind makes every older request of that kind void:
// it is not sent when it still waits, and its answer is dropped when it comes
// late. Answers are dropped as well when the worker is gone; the destructor
// waits for the request in flight (at most the transport's limits).
//
// With an answer cache, a catalogue request the service could not be reached
// for is answered with the last answer the same service gave it (its
// `cachedAtMs` set, its outcome still naming why; cache/AnswerFallBack.h), on
// the worker, before `prepare` runs; without one kept it fails as it came.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "catalogue/CHttpClient.h"
#include "catalogue/CatalogueRequest.h"

class CAnswerCache;

class CCatalogueWorker {
public:
    enum Kind {
        kInOrder,   // start-up requests: each one is answered
        kTiles,     // what the tile view shows: a page, a search, a tag's tools
        kPackages,  // the apply flow's package query
        kKindCount
    };
    using Done = std::function<void(const CatalogueReply& reply)>;
    using Prepare = std::function<void(const CatalogueReply& reply)>;
    using Build = std::function<CatalogueRequest()>;
    // A transfer other than a catalogue post, on the worker's client.
    using Fetch = std::function<CatalogueReply(CHttpClient& client)>;

    explicit CCatalogueWorker(CAnswerCache* cache = nullptr);
    ~CCatalogueWorker();
    CCatalogueWorker(const CCatalogueWorker&) = delete;
    CCatalogueWorker& operator=(const CCatalogueWorker&) = delete;

    // UI thread. `prepare` (may be empty) runs on the worker once the answer is
    // in; `done` runs on the UI thread after it, unless the request was
    // superseded meanwhile.
    void Post(Kind kind, CatalogueRequest request, Done done, Prepare prepare = {});
    // UI thread: the same with the request built on the worker (`build` runs
    // after every earlier request's `prepare`).
    void Post(Kind kind, Build build, Done done, Prepare prepare = {});
    // UI thread: `fetch` runs on the worker in the request's turn, and its
    // reply goes to `done` as an answer would.
    void PostFetch(Kind kind, Fetch fetch, Done done);
    // UI thread: delivers the answers held so far, in order, and every later
    // one as it arrives.
    void Release();
    // UI thread: requests posted whose answer has not been handled or dropped.
    bool IsBusy() const;
    bool IsBusy(Kind kind) const { return m_nPending[kind] > 0; }
    // UI thread: called after every answer handled or dropped.
    void SetIdleChanged(std::function<void()> callback) { m_idleChanged = std::move(callback); }
    CAnswerCache* answerCache() const { return m_pCache; }

private:
    struct Job {
        Kind kind;
        uint64_t generation;
        CatalogueRequest request;
        Build build;
        Fetch fetch;
        Done done;
        Prepare prepare;
    };
    struct Answer {
        std::shared_ptr<Job> job;
        std::shared_ptr<CatalogueReply> reply;
    };
    static bool Supersedes(Kind kind) { return kind != kInOrder; }
    void Enqueue(Job job);
    bool IsCurrent(const Job& job) const;
    void Run();
    void Arrive(Answer answer);
    void Deliver(Job& job, const CatalogueReply& reply);
    void FallBackToCache(CatalogueReply& reply) const;

    std::unique_ptr<QObject> m_context;  // lives on the UI thread; answers are queued to it
    std::atomic<uint64_t> m_latest[kKindCount] = {};
    int m_nPending[kKindCount] = {};
    std::function<void()> m_idleChanged;
    bool m_bHolding = true;
    std::deque<Answer> m_held;

    CAnswerCache* m_pCache;
    CHttpClient m_client;  // the worker thread's own
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_bStopping = false;
    std::thread m_thread;
};
