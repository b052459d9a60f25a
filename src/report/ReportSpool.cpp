/*
 * Stores unsent report bodies as files in one folder, where a file's name alone tells its state:
 * being written, kept, or claimed by a process. Keep writes a temporary file and renames it to a
 * kept name; Take renames the oldest kept file to a claimed one and reads it. The caller then ends
 * the claim with Delivered, which deletes the file, or Return, which restores its kept name. The
 * mutex orders threads sharing one spool object, while the renames settle races between processes.
 */
#include "report/ReportSpool.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/ReadLocalFile.h"

namespace fs = std::filesystem;

namespace {

// The process id goes straight after the claim and temporary tags, where OwnerAfter reads it; a
// kept name with the claim tag added no longer ends in .body, so IsKept passes it over.
constexpr char kPrefix[] = "r-";
constexpr char kSuffix[] = ".body";
constexpr char kClaimTag[] = ".sending-";
constexpr char kTempPrefix[] = ".tmp-";

// Shared by every spool object in the process, each of which has only its own mutex, hence atomic.
std::atomic<unsigned> g_sequence{0};

bool IsKept(const std::string& name) { return name.starts_with(kPrefix) && name.ends_with(kSuffix); }

// The process id after `tag` in `name`, or 0.
pid_t OwnerAfter(const std::string& name, const std::string& tag) {
    const size_t at = name.find(tag);
    if (at == std::string::npos) return 0;
    pid_t pid = 0;
    for (size_t i = at + tag.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        pid = pid * 10 + (name[i] - '0');
    return pid;
}

// Signal 0 sends nothing and only tests for the process; EPERM means it exists under another user.
// Ids of 0 or less address groups, so they are ruled out first.
bool IsAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Oldest first: the names begin with the time they were kept.
std::vector<fs::path> KeptFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (IsKept(it->path().filename().native())) files.push_back(it->path());
    // Text order is time order because Keep pads the time to 20 digits.
    std::sort(files.begin(), files.end());
    return files;
}

bool WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

ReportSpool::ReportSpool(fs::path folder) : m_folder(std::move(folder)) { RemoveDeadClaims(); }

void ReportSpool::RemoveDeadClaims() const {
    std::error_code ec;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().native();
        pid_t owner = name.find(kClaimTag) != std::string::npos ? OwnerAfter(name, kClaimTag)
                      : name.starts_with(kTempPrefix)           ? OwnerAfter(name, kTempPrefix)
                                                                : 0;
        // This process's own id is passed over because another spool object here may still hold
        // the claim.
        if (owner == 0 || owner == ::getpid() || IsAlive(owner)) continue;
        // A dead claim may have reached the service: sending it again could count it twice.
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

bool ReportSpool::Keep(const std::string& body) {
    if (body.size() > kMaxBodyBytes) {
        platform::OutputDebugStringA("report not kept for later: larger than " + std::to_string(kMaxBodyBytes) +
                                     " bytes");
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    // Makes room for the new file: with 4096 kept, one goes and 4095 stay.
    DropOldestBeyond(kMaxReports - 1);
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    char name[96];
    std::snprintf(name, sizeof name, "%s%020lld-%d-%06u%s", kPrefix, now, static_cast<int>(::getpid()),
                  ++g_sequence % 1000000, kSuffix);
    const fs::path temp = m_folder / (kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(++g_sequence));
    // Written aside and renamed, so that a kill leaves a whole report or none.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool kept = fd >= 0 && WriteAll(fd, body);
    // Some file systems report a failed write only at close, so that result counts too.
    if (fd >= 0 && ::close(fd) != 0) kept = false;
    if (kept) kept = ::rename(temp.c_str(), (m_folder / name).c_str()) == 0;
    if (!kept) {
        // Copied before the removal below can overwrite errno.
        const int error = errno;
        std::error_code ignored;
        fs::remove(temp, ignored);
        platform::OutputDebugStringA("report not kept for later: " + std::error_code(error, std::generic_category()).message());
    }
    return kept;
}

// Called with m_lock held by Keep; locking the mutex here again would deadlock.
void ReportSpool::DropOldestBeyond(size_t keep) const {
    std::vector<fs::path> files = KeptFiles(m_folder);
    if (files.size() <= keep) return;
    const size_t drop = files.size() - keep;
    for (size_t i = 0; i < drop; ++i) {
        std::error_code ignored;
        fs::remove(files[i], ignored);
    }
    platform::OutputDebugStringA("report spool full (" + std::to_string(kMaxReports) + "), " + std::to_string(drop) +
                                 " oldest report(s) dropped");
}

std::optional<ReportSpool::Claim> ReportSpool::Take() {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const fs::path& file : KeptFiles(m_folder)) {
        fs::path claimed = file;
        claimed += kClaimTag + std::to_string(::getpid());
        // Another run may take the same file first: the rename decides.
        if (::rename(file.c_str(), claimed.c_str()) != 0) continue;
        Claim claim{claimed, {}};
        // A file that cannot be read within the limit is deleted and the next oldest tried, so one
        // bad file does not hold up the rest.
        if (platform::ReadLocalFile(claimed, kMaxBodyBytes, claim.body) != platform::LocalFileRead::kOk) {
            std::error_code ignored;
            fs::remove(claimed, ignored);
            continue;
        }
        return claim;
    }
    return std::nullopt;
}

void ReportSpool::Delivered(const Claim& claim) {
    std::error_code ignored;
    fs::remove(claim.file, ignored);
}

void ReportSpool::Return(const Claim& claim) {
    std::string name = claim.file.native();
    // The last tag is the one cut off, so a folder name that holds the same text does no harm; the
    // old time in the name restores its rank.
    const size_t tag = name.rfind(kClaimTag);
    if (tag == std::string::npos) return;
    name.resize(tag);
    ::rename(claim.file.c_str(), name.c_str());
}

size_t ReportSpool::Count() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return KeptFiles(m_folder).size();
}
