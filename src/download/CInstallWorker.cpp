#include "download/CInstallWorker.h"

#include <algorithm>

#include "download/EventKZPackageDone.h"
#include "toolkit/core/SNotifyCenter.h"

CInstallWorker::CInstallWorker() {
    SetName("CInstallWorker");
    // Made first, the notify center outlives this worker at exit.
    soui::SNotifyCenter::getSingleton();
    // Packages are delivered side by side: each has its own folders and lock,
    // and a set of small ones waits less on the disk's round trips.
    const unsigned width = std::clamp(std::thread::hardware_concurrency(), 1u, kMostAtOnce);
    for (unsigned i = 0; i < width; ++i) m_threads.emplace_back(&CInstallWorker::Run, this);
}

CInstallWorker::~CInstallWorker() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void CInstallWorker::Submit(Job job) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

bool CInstallWorker::IsIdle() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_jobs.empty() && m_running == 0;
}

void CInstallWorker::Run() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        guard.unlock();

        CPackageStore store(job.storeDir, job.outputDir);
        auto* e = new EventKZPackageDone(this);
        e->nId = job.plugin.toolInfoId;
        e->nInstallId = job.installId;
        e->strName = job.plugin.name;
        e->outcome = store.Deliver(job.plugin, job.archive, job.follower);
        job.follower.reset();  // its thread and folder go here, not on whoever drops the job
        // Fired before the worker counts as idle, so that whoever waits for
        // idleness finds the event queued.
        soui::SNotifyCenter::getSingleton().FireEventAsync(e);
        e->Release();

        guard.lock();
        --m_running;
    }
}
