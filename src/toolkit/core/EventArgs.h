#pragma once
// Events of the toolkit.
//
// Contract:
// - An event is an EventArgs subclass with a numeric id and a class name
//   ("on_command", "kz_downloadsuccess", ...). Concrete events derive from
//   TplEventArgs<T>, where T declares `static constexpr int EventID` and
//   `static constexpr const char* EventName`; the payload is T's own fields.
// - Events are reference counted: they are created with one reference, a
//   queue that keeps an event takes its own, and the creator calls Release()
//   when it is done with it. Release() deletes the event at zero. The count is
//   atomic so that an event made on a worker thread can be handed to the UI thread.
// - `sender` is a plain pointer to the firing object; it must outlive delivery.
#include <atomic>
#include <string>

#include "toolkit/core/IObject.h"

namespace soui {

class EventArgs {
public:
    explicit EventArgs(IObject* pSender);
    virtual ~EventArgs() = default;
    EventArgs(const EventArgs&) = delete;
    EventArgs& operator=(const EventArgs&) = delete;

    virtual int GetID() const = 0;
    virtual const char* GetName() const = 0;

    long AddRef();
    long Release();

    IObject* sender = nullptr;
    int idFrom = 0;          // sender's id when the event was made
    std::string nameFrom;    // sender's name when the event was made
    int handled = 0;         // how many handlers reported it handled
    bool bubbleUp = true;    // a handler may set false to stop later handlers

private:
    std::atomic<long> m_nRef{1};
};

template <class T>
class TplEventArgs : public EventArgs {
public:
    explicit TplEventArgs(IObject* pSender) : EventArgs(pSender) {}
    int GetID() const override { return T::EventID; }
    const char* GetName() const override { return T::EventName; }
};

// Releases an event at scope end (for events made on the stack's behalf).
class EventArgsPtr {
public:
    explicit EventArgsPtr(EventArgs* p) : m_p(p) {}
    ~EventArgsPtr() { if (m_p) m_p->Release(); }
    EventArgsPtr(const EventArgsPtr&) = delete;
    EventArgsPtr& operator=(const EventArgsPtr&) = delete;
    EventArgs* get() const { return m_p; }
    EventArgs* operator->() const { return m_p; }

private:
    EventArgs* m_p;
};

}  // namespace soui
