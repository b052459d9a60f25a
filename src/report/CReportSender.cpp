#include "report/CReportSender.h"

#include <algorithm>
#include <atomic>

#include "platform/AnswerLatency.h"
#include "platform/CurlHandle.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramDir.h"
#include "platform/Settings.h"
#include "platform/UrlHost.h"

namespace {

// Constant-initialised, so it can be read safely while statics are destroyed.
std::atomic<bool> g_senderGone{false};
std::atomic<bool> g_programSpool{false};

// A report that can never go out with these settings is not worth keeping.
bool CanEverSend(const ReportTarget& target) { return !target.signingKey.empty() && !target.host.empty(); }

}  // namespace

CReportSender& CReportSender::GetInstance() {
    // Reporters that come late at exit find the sender gone, not destroyed under them.
    struct ProgramSender : CReportSender {
        ProgramSender()
            : CReportSender(g_programSpool && platform::Settings::Get().ReportsOn() ? ProgramSpoolFolder() : "") {}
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

void CReportSender::UseProgramSpool() { g_programSpool = true; }

std::filesystem::path CReportSender::ProgramSpoolFolder() { return platform::StateHome() / "kzdnfbox" / "reports"; }

CReportSender::CReportSender() { Start(); }

CReportSender::CReportSender(const std::filesystem::path& spoolFolder) {
    if (!spoolFolder.empty()) {
        m_spool = std::make_unique<ReportSpool>(spoolFolder);
        m_bSpoolWaiting = m_bSpoolMayHold = m_spool->Count() > 0;
    }
    Start();
}

void CReportSender::Start() {
    // libcurl's and the TLS library's exit handlers must run after these threads
    // have ended: started first, they are torn down after the sender.
    platform::CurlHandle initialiseCurl;
    for (int lane = 0; lane < kPostsAtOnce; ++lane) m_threads.emplace_back([this, lane] { Run(lane); });
}

CReportSender::~CReportSender() { Shutdown(); }

void CReportSender::Enqueue(std::string body, ReportTarget target) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_bStopping) {
        platform::OutputDebugStringA("report dropped: the sender has stopped");
        return;
    }
    if (m_queue.size() >= kMaxWaitingReports) {
        if (m_spool) {
            // Kept for later rather than lost; the spool is posted once the queue has room.
            lock.unlock();
            m_spool->Keep(body);
            lock.lock();
            m_bSpoolWaiting = m_bSpoolMayHold = true;
            return;
        }
        m_queue.pop_front();
        platform::OutputDebugStringA("report queue full (" + std::to_string(kMaxWaitingReports) +
                                     "), the oldest waiting report was dropped");
    }
    m_queue.push_back({std::move(body), std::move(target), std::nullopt});
    // The first lane, or the others once a backlog forms.
    m_wake.notify_all();
}

bool CReportSender::Flush(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_drained.wait_for(lock, limit, [this] { return Idle() || m_bStopping; });
    return Idle();
}

void CReportSender::Shutdown(std::chrono::milliseconds limit) {
    std::deque<Item> left;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_bStopping) return;
        m_bHasDeadline = true;
        m_deadline = std::chrono::steady_clock::now() + limit;
        // The spool's reports wait for the next run; of the queue, what a few
        // quick rounds of the lanes can take gets the moment, the rest waits in
        // the spool. On a line whose answers take a round trip, a report not yet
        // on its way would hold the exit for one: the whole queue waits there.
        m_bSpoolWaiting = false;
        const size_t mayGo = AnswersQuickly() ? kExitBatch : 0;
        while (m_spool && m_queue.size() > mayGo) {
            left.push_back(std::move(m_queue.back()));
            m_queue.pop_back();
        }
        m_wake.notify_all();
        m_drained.wait_until(lock, m_deadline, [this] { return m_queue.empty() && m_nSending == 0; });
        m_bStopping = true;
        for (Item& item : m_queue) left.push_back(std::move(item));
        m_queue.clear();
        m_abort = true;  // the posts still in flight end now
        m_wake.notify_all();
    }
    m_drained.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
    if (left.empty()) return;
    if (!m_spool) {
        platform::OutputDebugStringA("exit: " + std::to_string(left.size()) + " reports not sent in time");
        return;
    }
    size_t kept = 0;
    for (const Item& item : left) kept += m_spool->Keep(item.body);
    platform::OutputDebugStringA("exit: " + std::to_string(kept) + " reports kept for the next start");
}

bool CReportSender::AnswersQuickly() const {
    // The queue's own target, else the settings' (every item names the same one in practice).
    const ReportTarget target = !m_queue.empty() && m_queue.front().target ? *m_queue.front().target
                                                                            : ReportTarget::FromSettings();
    return platform::AnswerLatency(platform::UrlHost("https://" + target.host + "/")) <= kQuickAnswer;
}

size_t CReportSender::WaitingCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_queue.size();
}

size_t CReportSender::SpooledCount() const { return m_spool ? m_spool->Count() : 0; }

// Call with m_lock held. With 1200 ms left the limit is 1200; past the deadline it is 1, since
// libcurl takes 0 as no limit at all.
long CReportSender::TimeLimitFor(std::chrono::steady_clock::time_point now) const {
    if (!m_bHasDeadline) return kReportTimeLimitMs;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - now).count();
    return std::clamp<long>(static_cast<long>(left), 1L, kReportTimeLimitMs);
}

void CReportSender::Run(int lane) {
    // Each posting thread keeps a connection of its own: reports that took the
    // shared ones would hold the downloads up.
    std::unique_ptr<CURL, void (*)(CURL*)> connection(curl_easy_init(), curl_easy_cleanup);
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        Item item;
        if (!TakeItem(lock, item, lane)) break;
        ++m_nSending;
        const long limit = TimeLimitFor(std::chrono::steady_clock::now());
        lock.unlock();
        Post(item, limit, connection.get());
        lock.lock();
        --m_nSending;
        if (Idle() || (m_queue.empty() && m_nSending == 0)) m_drained.notify_all();
    }
}

// The first lane keeps the order; the others help with a backlog, at exit and
// with the spool (whose reports are old already).
bool CReportSender::MayTake(int lane) const {
    return lane == 0 || m_queue.size() > kOrderedBacklog || m_bHasDeadline;
}

bool CReportSender::TakeItem(std::unique_lock<std::mutex>& lock, Item& item, int lane) {
    for (;;) {
        m_wake.wait(lock, [&] {
            return m_bStopping || (!m_queue.empty() && MayTake(lane)) || (m_queue.empty() && m_bSpoolWaiting);
        });
        if (m_bStopping) return false;
        if (!m_queue.empty()) {
            item = std::move(m_queue.front());
            m_queue.pop_front();
            return true;
        }
        // The queue is empty: the spool's older reports go out now.
        lock.unlock();
        std::optional<ReportSpool::Claim> claim = m_spool ? m_spool->Take() : std::nullopt;
        lock.lock();
        if (claim) {
            item.body = claim->body;
            item.claim = std::move(claim);
            return true;
        }
        m_bSpoolWaiting = m_bSpoolMayHold = false;
        if (Idle()) m_drained.notify_all();
    }
}

void CReportSender::KeepForLater(const Item& item) {
    if (item.claim) m_spool->Return(*item.claim);
    else m_spool->Keep(item.body);
    std::lock_guard<std::mutex> guard(m_lock);
    m_bSpoolMayHold = true;
}

void CReportSender::Post(Item& item, long limit, CURL* connection) {
    const ReportTarget target = item.target ? *item.target : ReportTarget::FromSettings();
    std::string cause;
    bool bodySent = false;
    const bool sent = PostReport(item.body, target, limit, &m_abort, &cause, &bodySent, connection);
    if (!m_abort) NoteOutcome(sent, cause);
    // A body that went out may have arrived although no answer did: never again.
    const bool gone = sent || bodySent;
    if (!gone && !m_abort) {
        std::lock_guard<std::mutex> guard(m_lock);
        // Unreachable: the spool waits until a report goes through (or the next run).
        m_bSpoolWaiting = false;
    }
    if (gone) {
        if (item.claim) m_spool->Delivered(*item.claim);
        return;
    }
    // Cut off at exit (by the abort, or by the time limit the exit gave it):
    // kept for the next run. A report that failed on its own is lost, as it
    // always was; one from the spool goes back there.
    bool exiting = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        exiting = m_bHasDeadline;
    }
    if (item.claim || (exiting && m_spool && CanEverSend(target))) KeepForLater(item);
}

void CReportSender::NoteOutcome(bool sent, const std::string& cause) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (sent) {
        m_bDropping = false;
        // The line is back: what waits in the spool may go now.
        if (m_bSpoolMayHold && !m_bSpoolWaiting && !m_bStopping) {
            m_bSpoolWaiting = true;
            m_wake.notify_all();
        }
        return;
    }
    if (m_bDropping) return;
    m_bDropping = true;
    platform::OutputDebugStringA("usage reports are dropped until one goes through: " + cause);
}
