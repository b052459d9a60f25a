#include "download/CThreadObject.h"

#include <chrono>

CThreadObject::~CThreadObject() { stop(); }

void CThreadObject::start() {
    if (m_hRunEvent.IsSet()) return;
    // A body that ended by itself leaves a thread to join before the next start.
    if (m_hThread.joinable()) m_hThread.join();
    m_hStopEvent.Reset();
    m_hThread = std::thread(&CThreadObject::ThreadProc, this);
    m_hRunEvent.Wait();
}

void CThreadObject::stop() {
    if (!m_hThread.joinable()) return;
    m_hStopEvent.Set();
    OnStopAsked();
    m_hThread.join();
}

bool CThreadObject::SleepUnlessStopping(int ms) const {
    return m_hStopEvent.WaitFor(std::chrono::milliseconds(ms));
}

void CThreadObject::ThreadProc() {
    m_hRunEvent.Set();
    m_nExitCode = run();
    m_hRunEvent.Reset();
}
