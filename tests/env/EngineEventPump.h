/*
 * Hands events queued by the engine to test code on the test's own thread. PumpUntil runs the
 * notify center's pending events, OnEvent records each known one in the public vectors, and then
 * the matching handler is called if one is set. The center is a singleton that both constructor
 * and destructor clear, so two pumps must not be alive together. Create the pump and set its
 * handlers before the engine starts, or early events can be missed.
 */
#pragma once
// Plays the UI thread for the engine's events: registers them with the notify
// center, collects them, and pumps the queue until a condition holds.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadFailure.h"
#include "download/EventKZDownloadSuccess.h"
#include "toolkit/core/SNotifyCenter.h"

class EngineEventPump {
public:
    using SuccessHandler = std::function<void(const std::string& kind, int32_t id)>;
    using ProgressHandler = std::function<void(int32_t percent)>;
    using PackageHandler = std::function<void(int32_t id, int32_t installId)>;

    EngineEventPump() {
        auto& center = soui::SNotifyCenter::getSingleton();
        center.Clear();
        center.addEvent<EventKZDownFileProgress>();
        center.addEvent<EventKZDownloadSuccess>();
        center.addEvent<EventKZDownloadFailure>();
        center.RegisterEventMap(soui::Subscriber(&EngineEventPump::OnEvent, this));
    }
    ~EngineEventPump() { soui::SNotifyCenter::getSingleton().Clear(); }
    // The subscription holds this object's address, so a copy would not receive events and its
    // destructor would clear the center under the first pump.
    EngineEventPump(const EngineEventPump&) = delete;
    EngineEventPump& operator=(const EngineEventPump&) = delete;

    // The time limit is only an upper bound, as the loop ends once done() holds. After it, pending
    // events run once more and done() is asked again, so a last event still counts; the condition
    // must therefore stay true once met.
    bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            soui::SNotifyCenter::getSingleton().RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        soui::SNotifyCenter::getSingleton().RunPending();
        return done();
    }
    // Pumps for a while, for events that must not come.
    void PumpFor(int milliseconds) {
        // The clock itself is the condition. PumpUntil's default limit still applies, so a wait of
        // more than 30 seconds would end early.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }

    SuccessHandler onSuccess;
    PackageHandler onPackage;  // a package download's success, with its install
    ProgressHandler onProgress;
    std::vector<std::string> failures;  // "kind:id:cause"
    std::vector<std::string> successes;  // "kind:id"
    std::vector<int32_t> progress;

private:
    bool OnEvent(soui::EventArgs* e) {
        if (auto* p = dynamic_cast<EventKZDownFileProgress*>(e)) {
            progress.push_back(p->nProgress);
            if (onProgress) onProgress(p->nProgress);
        }
        if (auto* s = dynamic_cast<EventKZDownloadSuccess*>(e)) {
            // The record is made before the handlers run, so a handler already sees its own event
            // in the list. For kind "2" onSuccess comes first, then onPackage.
            successes.push_back(s->strKind + ":" + std::to_string(s->nId));
            if (onSuccess) onSuccess(s->strKind, s->nId);
            if (onPackage && s->strKind == "2") onPackage(s->nId, s->nInstallId);
        }
        if (auto* f = dynamic_cast<EventKZDownloadFailure*>(e))
            failures.push_back(f->strKind + ":" + std::to_string(f->nId) + ":" + f->strCause);
        return true;
    }
};
