#pragma once
// Subscribers of one object's events, by event id. Single-threaded (the UI thread).
// Handlers may subscribe or unsubscribe while an event is being fired: removed
// handlers are not called any more, added ones from the next fire on.
#include <cstdint>
#include <map>
#include <vector>

#include "toolkit/core/Subscriber.h"

namespace soui {

class SEventSet {
public:
    // Adds the handler; false (and nothing added) when an equal one is there.
    bool subscribeEvent(int eventId, const Subscriber& subscriber);
    // Removes the handler equal to `subscriber`; false when there was none.
    bool unsubscribeEvent(int eventId, const Subscriber& subscriber);
    void unsubscribeAll(int eventId);
    size_t subscriberCount(int eventId) const;

    // Calls the handlers of e's id in subscription order; each one that returns
    // true counts in e->handled; a handler clearing e->bubbleUp stops the rest.
    // Returns true when some handler handled it.
    bool FireEvent(EventArgs& e);
    // As FireEvent, but calls the handlers kept under `listId` (a list that is
    // not tied to one event id, such as the notify center's event maps).
    bool FireEventTo(int listId, EventArgs& e);

private:
    struct Entry {
        uint64_t serial;
        Subscriber subscriber;
    };
    std::map<int, std::vector<Entry>> m_handlers;
    uint64_t m_nextSerial = 1;
};

}  // namespace soui
