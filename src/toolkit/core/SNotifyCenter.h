#pragma once
// The process-wide event hub for events that come from other threads.
//
// Contract:
// - Registration, subscription, FireEventSync and RunPending belong to the UI
//   thread. FireEventAsync may be called from any thread.
// - Only registered event ids are delivered (addEvent); an event whose id is not
//   registered when its turn comes is dropped silently.
// - FireEventAsync takes its own reference to the event and queues it; the
//   caller releases its reference right after. Queued events are delivered in
//   firing order by RunPending on the UI thread: first to the subscribers of the
//   event's id, then to every registered event map.
// - Waking the UI thread: whoever owns the message loop installs a dispatcher.
//   FireEventAsync calls it (on the firing thread) when the queue needs a
//   RunPending; the dispatcher must only post a call of RunPending to the UI
//   thread (the Qt side posts a queued call). Without a dispatcher, the owner
//   of the loop calls RunPending itself (Qt-free tests do).
// - Clear() drops pending events, registrations, subscriptions and the
//   dispatcher; after it returns no dispatcher call is running.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "toolkit/core/SEventSet.h"

namespace soui {

class SNotifyCenter {
public:
    using Dispatcher = std::function<void()>;

    SNotifyCenter() = default;
    ~SNotifyCenter();
    SNotifyCenter(const SNotifyCenter&) = delete;
    SNotifyCenter& operator=(const SNotifyCenter&) = delete;

    // The process-wide instance, created on first use.
    static SNotifyCenter& getSingleton();

    bool addEvent(int eventId, const std::string& name);  // false when already registered
    template <class T>
    bool addEvent() { return addEvent(T::EventID, T::EventName); }
    bool removeEvent(int eventId);
    bool isEventRegistered(int eventId) const;
    std::string GetEventName(int eventId) const;  // empty when not registered

    bool subscribeEvent(int eventId, const Subscriber& subscriber);
    bool unsubscribeEvent(int eventId, const Subscriber& subscriber);
    // An event map receives every registered event. False when already registered.
    bool RegisterEventMap(const Subscriber& subscriber);
    bool UnregisterEventMap(const Subscriber& subscriber);

    // Delivers at once on the calling (UI) thread. Returns true when handled.
    bool FireEventSync(EventArgs* e);
    // Queues the event for the UI thread; never blocks on delivery.
    void FireEventAsync(EventArgs* e);

    void SetDispatcher(Dispatcher dispatcher);
    // Delivers the events queued so far; returns how many were taken.
    size_t RunPending();
    size_t PendingCount() const;

    void Clear();

private:
    bool Deliver(EventArgs& e);

    std::map<int, std::string> m_events;
    SEventSet m_subscribers;
    SEventSet m_eventMaps;  // all under kEventMapList
    static constexpr int kEventMapList = 0;

    mutable std::mutex m_queueLock;
    std::deque<EventArgs*> m_pending;
    bool m_wakeRequested = false;

    std::mutex m_dispatchLock;  // held while the dispatcher runs or changes
    Dispatcher m_dispatcher;
};

}  // namespace soui
