#pragma once
// The reports one run could not send, kept on disk for the next run: one small
// file per report body in a folder of their own, oldest first. Only bodies are
// kept: the signature is made when a report is posted, so the signing key is
// never written down.
//
// Never twice: a report is claimed (renamed under this process's id) before it
// is posted, so two runs never post the same file; a claim left by a process
// that died may have been posted and is removed, not sent again. Bounded: at
// most kMaxReports files of at most kMaxBodyBytes each; past the bound the
// oldest is dropped with a debugger line. A body that cannot be written (full
// disk, no folder) is dropped with a debugger line.
//
// Any thread; two threads may take at once, each gets its own report.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

class ReportSpool {
public:
    static constexpr size_t kMaxReports = 4096;
    static constexpr size_t kMaxBodyBytes = 16 * 1024;

    // Removes the claims of processes that have ended.
    explicit ReportSpool(std::filesystem::path folder);

    // Keeps `body` for later; false when it was dropped.
    bool Keep(const std::string& body);

    struct Claim {
        std::filesystem::path file;  // the claimed name
        std::string body;
    };
    // Claims the oldest kept report; none when the spool is empty.
    std::optional<Claim> Take();
    // The claimed report went out: it is gone for good.
    void Delivered(const Claim& claim);
    // It did not reach the service: kept again, under its old place in the order.
    void Return(const Claim& claim);

    // Reports kept and not claimed.
    size_t Count() const;
    const std::filesystem::path& folder() const { return m_folder; }

private:
    void RemoveDeadClaims() const;
    void DropOldestBeyond(size_t keep) const;

    std::filesystem::path m_folder;
    mutable std::mutex m_lock;
};
