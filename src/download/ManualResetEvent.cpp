/*
 * A flag under a mutex with a condition variable: the waits test the flag itself, so a Set that
 * came before the wait still counts and a stray wake-up does not.
 */
#include "download/ManualResetEvent.h"

void ManualResetEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_signalled = true;
    }
    // Notified after the lock is released, so a woken thread can take it at once.
    m_changed.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_signalled = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_signalled;
}

void ManualResetEvent::Wait() const {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_signalled; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, timeout, [this] { return m_signalled; });
}
