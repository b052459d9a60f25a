/*
 * Keeps lists of handlers by event id and calls them in the order they were subscribed. Each entry
 * gets a fresh serial number, which lets a running fire recognise the entries it started with
 * while handlers add or remove others.
 */
#include "toolkit/core/SEventSet.h"

#include <algorithm>

namespace soui {

bool SEventSet::subscribeEvent(int eventId, const Subscriber& subscriber) {
    if (!subscriber) return false;
    auto& list = m_handlers[eventId];
    for (const auto& entry : list)
        if (entry.subscriber.SameAs(subscriber)) return false;
    list.push_back({m_nextSerial++, subscriber});
    return true;
}

bool SEventSet::unsubscribeEvent(int eventId, const Subscriber& subscriber) {
    auto it = m_handlers.find(eventId);
    if (it == m_handlers.end()) return false;
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(),
                            [&](const Entry& e) { return e.subscriber.SameAs(subscriber); });
    if (pos == list.end()) return false;
    list.erase(pos);
    return true;
}

void SEventSet::unsubscribeAll(int eventId) { m_handlers.erase(eventId); }

size_t SEventSet::subscriberCount(int eventId) const {
    auto it = m_handlers.find(eventId);
    return it == m_handlers.end() ? 0 : it->second.size();
}

bool SEventSet::FireEvent(EventArgs& e) { return FireEventTo(e.GetID(), e); }

bool SEventSet::FireEventTo(int listId, EventArgs& e) {
    auto it = m_handlers.find(listId);
    if (it == m_handlers.end()) return false;
    // Snapshot the serials: handlers may change the list while we walk it.
    std::vector<uint64_t> serials;
    for (const auto& entry : it->second) serials.push_back(entry.serial);
    for (uint64_t serial : serials) {
        // Looked up afresh for each serial, since the previous handler may have erased the list or
        // made the vector move its entries.
        auto now = m_handlers.find(listId);
        if (now == m_handlers.end()) break;
        auto pos = std::find_if(now->second.begin(), now->second.end(),
                                [&](const Entry& en) { return en.serial == serial; });
        // Removed since the snapshot. A handler that was removed and subscribed again has a new
        // serial, so it waits for the next fire.
        if (pos == now->second.end()) continue;
        Subscriber call = pos->subscriber;  // the handler may unsubscribe itself
        if (call(&e)) ++e.handled;
        if (!e.bubbleUp) break;
    }
    // The count is not reset here, so handling by an earlier list also makes this true.
    return e.handled > 0;
}

}  // namespace soui
