#pragma once
// Collects the engine's events from the process-wide notify center; the test
// thread plays the UI thread and pumps the queue itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "state/CAppData.h"
#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadFailure.h"
#include "download/EventKZDownloadSuccess.h"
#include "toolkit/core/SNotifyCenter.h"

class EngineEvents {
public:
    EngineEvents() {
        auto& center = soui::SNotifyCenter::getSingleton();
        center.Clear();
        center.addEvent<EventKZDownFileProgress>();
        center.addEvent<EventKZDownloadSuccess>();
        center.addEvent<EventKZDownloadFailure>();
        center.RegisterEventMap(soui::Subscriber(&EngineEvents::OnEvent, this));
    }
    ~EngineEvents() { soui::SNotifyCenter::getSingleton().Clear(); }

    bool OnEvent(soui::EventArgs* e) {
        if (auto* p = dynamic_cast<EventKZDownFileProgress*>(e)) {
            progress.push_back(p->nProgress);
            progressIds.push_back(p->nId);
            sequence.push_back("p");
        }
        if (auto* s = dynamic_cast<EventKZDownloadSuccess*>(e)) {
            successes.push_back(s->strKind + ":" + std::to_string(s->nId));
            sequence.push_back(successes.back());
        }
        if (auto* f = dynamic_cast<EventKZDownloadFailure*>(e))
            failures.push_back(f->strKind + ":" + std::to_string(f->nId) + ":" + f->strCause);
        return true;
    }
    void Pump() { soui::SNotifyCenter::getSingleton().RunPending(); }
    // Pumps until `done` holds or `seconds` pass; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Pump();
        return done();
    }

    std::vector<int> progress;
    std::vector<int32_t> progressIds;  // the task of each progress event
    std::vector<std::string> successes;
    std::vector<std::string> sequence;  // "p" per progress event, "kind:id" per success
    std::vector<std::string> failures;  // "kind:id:cause"
};

// Records the failure reports the engine raises (on its worker thread).
class FailureLog {
public:
    void Add(const std::string& name) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.push_back(name);
    }
    std::vector<std::string> Names() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_names;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_names;
};

inline void PutPackage(int32_t id, const std::string& name, const std::string& url = {}) {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    PluginInfo plugin;
    plugin.toolInfoId = id;
    plugin.name = name;
    plugin.downloadUrl = url;
    app.m_mapPluginInfo.emplace(id, plugin);
}
