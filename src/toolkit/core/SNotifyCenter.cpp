/*
 * Delivers events to handlers, either at once or through a queue that other threads may fill.
 * FireEventAsync queues an event and asks the dispatcher for a wake-up, RunPending later empties
 * the queue, and both RunPending and FireEventSync end in Deliver. m_queueLock guards the queue
 * and its wake flag, m_dispatchLock guards the dispatcher, and the two are not held together.
 */
#include "toolkit/core/SNotifyCenter.h"

namespace soui {

SNotifyCenter::~SNotifyCenter() { Clear(); }

SNotifyCenter& SNotifyCenter::getSingleton() {
    static SNotifyCenter center;
    return center;
}

bool SNotifyCenter::addEvent(int eventId, const std::string& name) {
    return m_events.emplace(eventId, name).second;
}

bool SNotifyCenter::removeEvent(int eventId) {
    m_subscribers.unsubscribeAll(eventId);
    return m_events.erase(eventId) > 0;
}

bool SNotifyCenter::isEventRegistered(int eventId) const { return m_events.count(eventId) > 0; }

std::string SNotifyCenter::GetEventName(int eventId) const {
    auto it = m_events.find(eventId);
    return it == m_events.end() ? std::string() : it->second;
}

bool SNotifyCenter::subscribeEvent(int eventId, const Subscriber& subscriber) {
    return m_subscribers.subscribeEvent(eventId, subscriber);
}

bool SNotifyCenter::unsubscribeEvent(int eventId, const Subscriber& subscriber) {
    return m_subscribers.unsubscribeEvent(eventId, subscriber);
}

bool SNotifyCenter::RegisterEventMap(const Subscriber& subscriber) {
    return m_eventMaps.subscribeEvent(kEventMapList, subscriber);
}

bool SNotifyCenter::UnregisterEventMap(const Subscriber& subscriber) {
    return m_eventMaps.unsubscribeEvent(kEventMapList, subscriber);
}

bool SNotifyCenter::FireEventSync(EventArgs* e) {
    if (!e) return false;
    return Deliver(*e);
}

bool SNotifyCenter::Deliver(EventArgs& e) {
    if (!isEventRegistered(e.GetID())) return false;
    m_subscribers.FireEvent(e);
    // A subscriber that clears bubbleUp keeps the event from the event maps as well.
    if (e.bubbleUp) m_eventMaps.FireEventTo(kEventMapList, e);
    return e.handled > 0;
}

void SNotifyCenter::FireEventAsync(EventArgs* e) {
    if (!e) return;
    // Balanced by the Release in RunPending, or by the one in Clear when the event is dropped.
    e->AddRef();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_pending.push_back(e);
        // Only the first event after a RunPending asks for a wake-up: three events fired in a row
        // cause one dispatcher call.
        if (!m_wakeRequested) {
            m_wakeRequested = true;
            wake = true;
        }
    }
    if (wake) {
        // The dispatcher runs under this non-recursive lock, so it must not call SetDispatcher or
        // Clear itself.
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        if (m_dispatcher) m_dispatcher();
    }
}

void SNotifyCenter::SetDispatcher(Dispatcher dispatcher) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        m_dispatcher = std::move(dispatcher);
        wake = static_cast<bool>(m_dispatcher);
    }
    // Events queued before the dispatcher existed still need their wake-up.
    if (wake && PendingCount() > 0) {
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        if (m_dispatcher) m_dispatcher();
    }
}

size_t SNotifyCenter::RunPending() {
    std::deque<EventArgs*> batch;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // Taking the whole queue lets handlers run without the lock, and events they queue wait
        // for the next RunPending. The flag is reset under the same lock, so those events ask for
        // a new wake-up.
        batch.swap(m_pending);
        m_wakeRequested = false;
    }
    for (EventArgs* e : batch) {
        Deliver(*e);
        e->Release();
    }
    return batch.size();
}

size_t SNotifyCenter::PendingCount() const {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_pending.size();
}

void SNotifyCenter::Clear() {
    {
        // Waits until a dispatcher call in progress has finished.
        std::lock_guard<std::mutex> lock(m_dispatchLock);
        m_dispatcher = nullptr;
    }
    std::deque<EventArgs*> dropped;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        dropped.swap(m_pending);
        m_wakeRequested = false;
    }
    for (EventArgs* e : dropped) e->Release();
    m_events.clear();
    m_subscribers = SEventSet();
    m_eventMaps = SEventSet();
}

}  // namespace soui
