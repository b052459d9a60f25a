#pragma once
// The one background sender of usage reports: a first-in-first-out queue, each
// report with its own 5-second limit (PostReport). Callers never wait for the
// network. Reports go out one after another, in the order they were raised,
// while few wait; a backlog of more than kOrderedBacklog (an apply of many
// packages), the spool and the exit are posted kPostsAtOnce side by side.
//
// With a spool (ReportSpool), nothing is lost to a full queue or to the exit:
// a report past the queue's bound goes to the spool; at exit the first
// kExitBatch waiting reports get a short moment (kExitWait) when the service
// answers quickly (none on a slower line), then what is
// still waiting, and a post cut off before its whole body went out, goes to
// the spool. The next run's
// sender posts first (a spooled report that fails goes back to it). A post
// whose body went out but whose answer did not come may have reached the
// service: it is not kept, so that no report counts twice. A report that fails
// by itself (offline) is lost, as without a spool.
//
// Without a spool: a full queue drops its oldest report with a debugger line;
// at exit what is not sent in time is dropped.
//
// A run of failed reports (the service cannot be reached, as offline) gives one
// debugger line at its first report, not one per report; the next report that
// goes through ends the run. After Shutdown, or once the process-wide sender is
// gone, reports are dropped with a debugger line.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "report/ReportSpool.h"
#include "report/ReportSubmission.h"

class CReportSender {
public:
    static constexpr size_t kMaxWaitingReports = 256;
    static constexpr int kPostsAtOnce = 4;
    static constexpr size_t kOrderedBacklog = 8;
    // What four rounds of the lanes take at exit on a quick line.
    static constexpr size_t kExitBatch = 4 * kPostsAtOnce;
    static constexpr std::chrono::milliseconds kExitWait{300};
    // A service that answers within this is quick enough to be waited for at exit.
    static constexpr std::chrono::milliseconds kQuickAnswer{15};

    // The program's sender, made on first use and shut down at exit; its spool
    // is in the state folder ($XDG_STATE_HOME/kzdnfbox/reports) when
    // UseProgramSpool was called and the setting "reports" is on. Make it before any thread that may report, so
    // that it outlives them.
    static CReportSender& GetInstance();
    // Null once the program's sender has been destroyed (process exit).
    static CReportSender* GetInstanceIfAlive();
    // Where the program's sender keeps what it could not send, and the
    // programs' switch for it (before the first GetInstance; test programs
    // leave it off, so that no report outlives them).
    static std::filesystem::path ProgramSpoolFolder();
    static void UseProgramSpool();

    // Without a spool.
    CReportSender();
    // With a spool in `spoolFolder`: what it holds is posted first, to the
    // target of the settings at the moment of the post.
    explicit CReportSender(const std::filesystem::path& spoolFolder);
    // Shuts down with kExitWait when Shutdown was not called.
    ~CReportSender();
    CReportSender(const CReportSender&) = delete;
    CReportSender& operator=(const CReportSender&) = delete;

    // Queues one body for `target`. Any thread.
    void Enqueue(std::string body, ReportTarget target);
    // Waits until every report queued so far, and the spool's, has been sent (or
    // has failed), or `limit` has passed; true when nothing is left. Any thread
    // but a posting one.
    bool Flush(std::chrono::milliseconds limit);
    // Exit: gives the queue (with a spool, its first kExitBatch reports) at
    // most `limit` in all, then cuts the posts in flight and ends the threads;
    // what is left goes to the spool (or is dropped without one).
    void Shutdown(std::chrono::milliseconds limit = kExitWait);

    // Reports waiting, not counting those in flight or in the spool.
    size_t WaitingCount() const;
    // Reports in the spool (0 without one).
    size_t SpooledCount() const;

private:
    struct Item {
        std::string body;
        std::optional<ReportTarget> target;  // none: the settings' at the moment of the post
        std::optional<ReportSpool::Claim> claim;
    };
    void Start();
    void Run(int lane);
    bool TakeItem(std::unique_lock<std::mutex>& lock, Item& item, int lane);
    bool MayTake(int lane) const;
    void Post(Item& item, long limit, CURL* connection);
    void KeepForLater(const Item& item);
    // The report host's answers come within kQuickAnswer (under m_lock).
    bool AnswersQuickly() const;
    // After a post: the first failure of a run says so once.
    void NoteOutcome(bool sent, const std::string& cause);
    long TimeLimitFor(std::chrono::steady_clock::time_point now) const;
    bool Idle() const { return m_queue.empty() && m_nSending == 0 && !m_bSpoolWaiting; }

    std::unique_ptr<ReportSpool> m_spool;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;     // work arrived, or stop
    std::condition_variable m_drained;  // the queue ran empty
    std::deque<Item> m_queue;
    int m_nSending = 0;
    bool m_bSpoolWaiting = false;  // the spool's reports are to be posted now
    bool m_bSpoolMayHold = false;  // the spool may hold reports
    bool m_bStopping = false;
    bool m_bHasDeadline = false;
    bool m_bDropping = false;  // in a run of failed reports
    std::chrono::steady_clock::time_point m_deadline;
    std::atomic<bool> m_abort{false};
    std::vector<std::thread> m_threads;
};
