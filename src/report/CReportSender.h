#pragma once
// The one background sender of usage reports: a first-in-first-out queue served
// by one thread, which posts the reports one at a time, in the order they were
// raised, each with its own 5-second limit (PostReport). Callers never wait for
// the network.
//
// Failures: a report that fails is lost, as a synchronous one would be; no
// report is kept for later. A run of failed reports (the service cannot be
// reached, as offline) gives one debugger line at its first report, not one
// per report; the next report that goes through ends the run. When the
// queue is full the oldest waiting report is dropped and a debugger line says
// so. After Shutdown, or once the process-wide sender is gone, reports are
// dropped with a debugger line.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "report/ReportSubmission.h"

class CReportSender {
public:
    static constexpr size_t kMaxWaitingReports = 256;

    // The program's sender, made on first use and shut down at exit. Make it
    // before any thread that may report, so that it outlives them.
    static CReportSender& GetInstance();
    // Null once the program's sender has been destroyed (process exit).
    static CReportSender* GetInstanceIfAlive();

    CReportSender();
    // Shuts down with the full time limit when Shutdown was not called.
    ~CReportSender();
    CReportSender(const CReportSender&) = delete;
    CReportSender& operator=(const CReportSender&) = delete;

    // Queues one body for `target`. Any thread.
    void Enqueue(std::string body, ReportTarget target);
    // Waits until every report queued so far has been sent (or has failed), or
    // `limit` has passed; true when the queue ran empty. Any thread but the
    // sender's own.
    bool Flush(std::chrono::milliseconds limit);
    // Exit: gives the queue at most `limit` in all (the post in flight is cut at
    // the deadline), then ends the thread; what is still queued is dropped.
    void Shutdown(std::chrono::milliseconds limit = std::chrono::milliseconds(kReportTimeLimitMs));

    // Reports waiting, not counting the one in flight.
    size_t WaitingCount() const;

private:
    struct Item {
        std::string body;
        ReportTarget target;
    };
    void Run();
    // After a post: the first failure of a run says so once.
    void NoteOutcome(bool sent, const std::string& cause);
    long TimeLimitFor(std::chrono::steady_clock::time_point now) const;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;     // work arrived, or stop
    std::condition_variable m_drained;  // the queue ran empty
    std::deque<Item> m_queue;
    bool m_bSending = false;
    bool m_bStopping = false;
    bool m_bHasDeadline = false;
    bool m_bDropping = false;  // in a run of failed reports (sender thread only)
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
};
