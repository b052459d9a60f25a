#pragma once
// The installer's disk work off the UI thread: a few threads (one per core, at
// most kMostAtOnce) take package jobs in order, each runs CPackageStore::Deliver
// and fires "kz_packagedone" through the notify center, so that the window
// keeps painting while a large package is extracted. Jobs side by side may end
// in another order. Destruction finishes the jobs in hand and drops the waiting
// ones (the store leaves no half-made package either way).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/PluginInfo.h"
#include "download/CPackageStore.h"
#include "toolkit/core/IObject.h"

class CInstallWorker : public soui::SObjectImpl<soui::IObject> {
public:
    static constexpr unsigned kMostAtOnce = 4;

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
    int m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
