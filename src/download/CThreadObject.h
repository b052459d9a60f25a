#pragma once
// A worker thread with one owner. start() runs run() on a new thread and returns
// once the body has begun; stop() asks the body to end (m_hStopEvent) and joins it.
// The thread is never killed: a body must watch IsStopping() and return soon after.
// A derived class must call stop() in its own destructor, before its members go,
// since run() uses them; the base destructor only joins what is left.
#include <cstdint>
#include <thread>

#include "download/ManualResetEvent.h"

class CThreadObject {
public:
    CThreadObject() = default;
    ~CThreadObject();
    CThreadObject(const CThreadObject&) = delete;
    CThreadObject& operator=(const CThreadObject&) = delete;

    // Starts the worker unless it runs already; returns when run() has begun.
    void start();
    // Asks the worker to end and waits for it. Does nothing when it does not run.
    void stop();
    bool IsRunning() const { return m_hRunEvent.IsSet(); }

protected:
    // The thread body; its result is the thread's exit code.
    virtual uint32_t run() = 0;
    // Called by stop() once the stop is asked, before the join: a body that
    // waits on something of its own wakes it here.
    virtual void OnStopAsked() {}
    bool IsStopping() const { return m_hStopEvent.IsSet(); }
    // Sleeps up to `ms`; true when a stop was asked meanwhile.
    bool SleepUnlessStopping(int ms) const;

    ManualResetEvent m_hRunEvent;
    ManualResetEvent m_hStopEvent;
    std::thread m_hThread;

private:
    void ThreadProc();
    uint32_t m_nExitCode = 0;
};
