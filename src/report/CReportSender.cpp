/*
 * Hands reports from the calling threads to one worker through a queue guarded by m_lock. Enqueue
 * adds an item and wakes Run, which takes out one at a time and posts it with the lock released,
 * so callers can go on queueing meanwhile. Flush and Shutdown wait on m_drained for an empty queue
 * with no post running. Shutdown also sets a deadline that shortens the remaining posts, then
 * stops and joins the worker.
 */
#include "report/CReportSender.h"

#include <algorithm>
#include <atomic>

#include "platform/CurlHandle.h"
#include "platform/DebugOutput.h"

namespace {

// Constant-initialised, so it can be read safely while statics are destroyed.
std::atomic<bool> g_senderGone{false};

}  // namespace

CReportSender& CReportSender::GetInstance() {
    // Reporters that come late at exit find the sender gone, not destroyed under them.
    struct ProgramSender : CReportSender {
        // The flag goes up before the wait in Shutdown, so that reporters arriving meanwhile
        // already get null. The base destructor's own Shutdown call then returns at once.
        ~ProgramSender() {
            g_senderGone = true;
            Shutdown();
        }
    };
    static ProgramSender instance;
    return instance;
}

CReportSender* CReportSender::GetInstanceIfAlive() {
    if (g_senderGone.load()) return nullptr;
    return &GetInstance();
}

CReportSender::CReportSender() {
    // libcurl's and the TLS library's exit handlers must run after this thread
    // has ended: started first, they are torn down after the sender.
    platform::CurlHandle initialiseCurl;
    // Started last, when the members that Run uses have been constructed.
    m_thread = std::thread([this] { Run(); });
}

CReportSender::~CReportSender() { Shutdown(); }

void CReportSender::Enqueue(std::string body, ReportTarget target) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bStopping) {
        platform::OutputDebugStringA("report dropped: the sender has stopped");
        return;
    }
    if (m_queue.size() >= kMaxWaitingReports) {
        m_queue.pop_front();
        platform::OutputDebugStringA("report queue full (" + std::to_string(kMaxWaitingReports) +
                                     "), the oldest waiting report was dropped");
    }
    m_queue.push_back({std::move(body), std::move(target)});
    m_wake.notify_one();
}

bool CReportSender::Flush(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_lock);
    // A stop ends the wait too, as nothing is taken from the queue after it.
    m_drained.wait_for(lock, limit, [this] { return (m_queue.empty() && !m_bSending) || m_bStopping; });
    return m_queue.empty() && !m_bSending;
}

void CReportSender::Shutdown(std::chrono::milliseconds limit) {
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // A later call, such as the destructor's, ends here; joining the thread a second time
        // would throw.
        if (m_bStopping) return;
        // Posts started from now on get only the time left. One already in flight keeps its longer
        // limit and is cut through m_abort.
        m_bHasDeadline = true;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_wake.notify_one();
        m_drained.wait_until(lock, m_deadline, [this] { return m_queue.empty() && !m_bSending; });
        m_bStopping = true;
        if (!m_queue.empty())
            platform::OutputDebugStringA("exit: " + std::to_string(m_queue.size()) + " reports not sent in time");
        m_queue.clear();
        m_abort = true;  // a post still in flight ends now
        m_wake.notify_one();
    }
    m_drained.notify_all();
    // Joined with the lock released, because Run needs m_lock to see the stop and leave.
    m_thread.join();
}

size_t CReportSender::WaitingCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

// Call with m_lock held. With 1200 ms left the limit is 1200; past the deadline it is 1, since
// libcurl takes 0 as no limit at all.
long CReportSender::TimeLimitFor(std::chrono::steady_clock::time_point now) const {
    if (!m_bHasDeadline) return kReportTimeLimitMs;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - now).count();
    return std::clamp<long>(static_cast<long>(left), 1L, kReportTimeLimitMs);
}

void CReportSender::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
        if (m_bStopping) break;
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        // Set under the same lock as the pop, so that a waiter cannot find the queue empty and
        // take the last report for sent.
        m_bSending = true;
        const long limit = TimeLimitFor(std::chrono::steady_clock::now());
        lock.unlock();
        std::string cause;
        const bool sent = PostReport(item.body, item.target, limit, &m_abort, &cause);  // a failed report is lost
        // A post cut by Shutdown says nothing about the service, so it does not count as a
        // failure.
        if (!m_abort) NoteOutcome(sent, cause);
        lock.lock();
        m_bSending = false;
        if (m_queue.empty()) m_drained.notify_all();
    }
}

void CReportSender::NoteOutcome(bool sent, const std::string& cause) {
    if (sent) {
        m_bDropping = false;
        return;
    }
    if (m_bDropping) return;
    m_bDropping = true;
    platform::OutputDebugStringA("usage reports are dropped until one goes through: " + cause);
}
