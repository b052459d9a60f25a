#pragma once
// A manual-reset event: stays signalled until reset, wakes every waiter.
#include <chrono>
#include <condition_variable>
#include <mutex>

class ManualResetEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    void Wait() const;
    // True when the event was signalled within `timeout`.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_signalled = false;
};
