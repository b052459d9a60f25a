/*
 * Takes requests from the UI thread, runs them one after another on a thread of its own and brings
 * each reply back as a queued Qt call. A job goes from Enqueue() through m_jobs to Run(), and its
 * answer through Arrive() to Deliver(), which calls `done`. m_lock guards m_jobs and m_bStopping;
 * m_latest is atomic because both threads read it. The pending counts and the held answers belong
 * to the UI thread and need no lock.
 */
#include "mainwnd/CCatalogueWorker.h"

#include <QMetaObject>

#include "cache/AnswerFallBack.h"
#include "download/CDownloadModule.h"
#include "platform/DebugOutput.h"

CCatalogueWorker::CCatalogueWorker(CAnswerCache* cache) : m_context(std::make_unique<QObject>()), m_pCache(cache) {
    m_thread = std::thread([this] { Run(); });
}

CCatalogueWorker::~CCatalogueWorker() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bStopping = true;
        m_jobs.clear();
    }
    m_wake.notify_one();
    // Joined before the context goes, because Run() may still queue the answer of the job in
    // flight to it.
    m_thread.join();
    // Answers still queued to the context are dropped with it.
    m_context.reset();
}

void CCatalogueWorker::Post(Kind kind, CatalogueRequest request, Done done, Prepare prepare) {
    Enqueue({kind, 0, std::move(request), {}, {}, std::move(done), std::move(prepare)});
}

void CCatalogueWorker::Post(Kind kind, Build build, Done done, Prepare prepare) {
    Enqueue({kind, 0, {}, std::move(build), {}, std::move(done), std::move(prepare)});
}

void CCatalogueWorker::PostFetch(Kind kind, Fetch fetch, Done done) {
    Enqueue({kind, 0, {}, {}, std::move(fetch), std::move(done), {}});
}

void CCatalogueWorker::Enqueue(Job job) {
    // Two tile requests in a row get, say, generations 4 and 5; m_latest is then 5, so IsCurrent()
    // fails for the first.
    job.generation = ++m_latest[job.kind];
    ++m_nPending[job.kind];
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void CCatalogueWorker::Release() {
    m_bHolding = false;
    while (!m_held.empty()) {
        Answer answer = std::move(m_held.front());
        m_held.pop_front();
        Deliver(*answer.job, *answer.reply);
    }
}

bool CCatalogueWorker::IsBusy() const {
    for (int pending : m_nPending)
        if (pending > 0) return true;
    return false;
}

bool CCatalogueWorker::IsCurrent(const Job& job) const {
    return !Supersedes(job.kind) || job.generation == m_latest[job.kind].load();
}

void CCatalogueWorker::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopping || !m_jobs.empty(); });
        if (m_bStopping) return;
        auto job = std::make_shared<Job>(std::move(m_jobs.front()));
        m_jobs.pop_front();
        // Unlocked during the transfer, so that posting from the UI thread does not wait for the
        // network.
        lock.unlock();
        auto reply = std::make_shared<CatalogueReply>();
        // A request already superseded is not sent; its owner still hears of it.
        if (IsCurrent(*job)) {
            if (job->build) job->request = job->build();
            if (job->fetch) {
                *reply = job->fetch(m_client);
            } else {
                *reply = CDownloadModule::PostCatalogue(m_client, job->request);
                FallBackToCache(*reply);
            }
            // Checked again, since a newer request may have been posted during the transfer.
            if (job->prepare && IsCurrent(*job)) job->prepare(*reply);
        }
        // A skipped job is queued too, with its empty reply, because the pending count is lowered
        // in Deliver().
        QMetaObject::invokeMethod(
            m_context.get(), [this, answer = Answer{job, reply}]() mutable { Arrive(std::move(answer)); },
            Qt::QueuedConnection);
        lock.lock();
    }
}

void CCatalogueWorker::FallBackToCache(CatalogueReply& reply) const {
    if (m_pCache) ::FallBackToCache(*m_pCache, reply);
}

void CCatalogueWorker::Arrive(Answer answer) {
    // Held answers go first, so the order stays that of the requests.
    if (m_bHolding || !m_held.empty()) {
        m_held.push_back(std::move(answer));
        return;
    }
    Deliver(*answer.job, *answer.reply);
}

void CCatalogueWorker::Deliver(Job& job, const CatalogueReply& reply) {
    // Lowered before `done` runs, so IsBusy() called from there no longer counts this request.
    --m_nPending[job.kind];
    if (IsCurrent(job)) {
        job.done(reply);
    } else {
        platform::OutputDebugStringA("catalogue answer dropped, a newer request replaced it: " + job.request.path);
    }
    if (m_idleChanged) m_idleChanged();
}
