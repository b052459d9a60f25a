#pragma once
// The installer's disk work off the UI thread: one thread takes package jobs in
// order, runs CPackageStore::Deliver and fires "kz_packagedone" through the
// notify center, so that the window keeps painting while a large package is
// extracted. Destruction finishes the job in hand and drops the waiting ones
// (the store leaves no half-made package either way).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "catalogue/PluginInfo.h"
#include "download/CPackageStore.h"
#include "toolkit/core/IObject.h"

class CInstallWorker : public soui::SObjectImpl<soui::IObject> {
public:
    CInstallWorker();
    ~CInstallWorker();
    CInstallWorker(const CInstallWorker&) = delete;
    CInstallWorker& operator=(const CInstallWorker&) = delete;

    struct Job {
        int32_t installId = 0;
        PluginInfo plugin;
        std::u16string archive;  // empty: deliver the present package
        std::u16string storeDir, outputDir;
        std::shared_ptr<ZipStreamFollower> follower;  // unpacked the archive while it downloaded
    };
    void Submit(Job job);
    // True when no job waits and none runs.
    bool IsIdle() const;

private:
    void Run();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
