#include "download/CInstallWorker.h"

#include "download/EventKZPackageDone.h"
#include "toolkit/core/SNotifyCenter.h"

CInstallWorker::CInstallWorker() {
    SetName("CInstallWorker");
    // Made first, the notify center outlives this worker at exit.
    soui::SNotifyCenter::getSingleton();
    m_thread = std::thread(&CInstallWorker::Run, this);
}

CInstallWorker::~CInstallWorker() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_changed.notify_all();
    m_thread.join();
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
    return m_jobs.empty() && !m_busy;
}

void CInstallWorker::Run() {
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_stopping) return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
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
        m_busy = false;
    }
}
