#pragma once
// The answer cache: what the catalogue service last said, kept in one SQLite
// database (WAL) so that the program can show it when the service cannot be
// reached. It holds every usable catalogue answer under the service that gave
// it (its base address, ServiceKey) and its exact request (endpoint and form
// body) with its arrival time and the code page it was read under, the
// game-path answer, and the package records seen per service, tool id and
// version: one service's answers never stand in for another's. A cache file
// from before answers were kept per service is upgraded when opened: its
// answers, which name no service, are dropped. Its size bound holds for what
// it takes on disk, the database file with its write-ahead log: past it the
// oldest answers are dropped, and the log is written back and cut every few
// megabytes (at most a quarter of the bound).
//
// The cache is never required. The database is opened on first use; a folder
// that cannot be made or a file that cannot be opened disables the cache with
// one debugger line, and every call then answers false or nothing. A damaged
// or foreign database file is renamed aside ("<file>.damaged-<time>") and a new
// one started, with a debugger line. Calls may come from any thread (one
// connection, one lock); writes run on the calling thread.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/PluginInfo.h"

struct sqlite3;

struct CachedAnswer {
    std::string body;        // as received
    int64_t arrivedMs = 0;   // Unix time in milliseconds
    std::string codepage;    // the ANSI code page when it arrived
};

struct AnswerCacheSummary {
    uint64_t fileBytes = 0;  // the database with its write-ahead log
    int64_t answers = 0;
    int64_t packages = 0;
    int64_t oldestMs = 0;    // 0 when there is no answer
    int64_t newestMs = 0;
};

class CAnswerCache {
public:
    CAnswerCache(std::filesystem::path file, uint64_t boundBytes);
    ~CAnswerCache();
    CAnswerCache(const CAnswerCache&) = delete;
    CAnswerCache& operator=(const CAnswerCache&) = delete;

    // $XDG_CACHE_HOME/kzdnfbox/answers.sqlite (else ~/.cache/...).
    static std::filesystem::path DefaultFile();
    // The program's cache: at DefaultFile, bounded by the cache_mb setting.
    static CAnswerCache& Program();
    // "2026-12-15 20:57:40" in local time.
    static std::string FormatTime(int64_t unixMs);

    const std::filesystem::path& file() const { return m_file; }

    // The key of a service: its base address with the scheme and host in lower
    // case, without user information or trailing "/".
    static std::string ServiceKey(const std::string& baseUrl);

    // Keeps `body` as the service's answer to the request (replacing an older
    // one), then drops the oldest answers past the bound. False when it was not kept.
    bool Store(std::string_view service, std::string_view endpoint, std::string_view form, std::string_view body);
    std::optional<CachedAnswer> Find(std::string_view service, std::string_view endpoint, std::string_view form);
    // Keeps a package record under its service, tool id and version.
    bool StorePackage(std::string_view service, const PluginInfo& plugin);
    // The package record of the tool the service named last, if any.
    std::optional<PluginInfo> FindPackage(std::string_view service, int32_t toolInfoId);
    std::optional<AnswerCacheSummary> Summary();
    // Empties the cache (answers and packages). False when it could not.
    bool Clear();

private:
    bool EnsureOpen();
    bool OpenFile();
    // False with the cause; `damaged` when the file is broken or not ours.
    bool Prepare(std::string& cause, bool& damaged);
    int ReadHeader(int64_t& applicationId, int64_t& tableCount);
    int UpgradeUnkeyed();
    void SetAside(const std::string& cause);
    void Close();
    void Disable(const std::string& cause);
    // A write or read failed with `rc`: a damaged file is set aside for a new one.
    void NoteFailure(int rc, const char* what);
    // The log's limit: a few megabytes, at most a quarter of the bound.
    uint64_t WalLimitBytes() const;
    // The value of a PRAGMA that answers with a number; -1 when it fails.
    int64_t Pragma(const char* name);
    // Sets the checkpoint interval and the log's size limit from the page size.
    int BoundTheLog();
    // The database's pages that hold data, in bytes.
    uint64_t PagesInUseBytes();
    // True when answers were dropped.
    bool DropPastBound();
    // After a store: gives free pages back and cuts the log when the cache
    // takes more than its bound on disk or the log is past its limit.
    void KeepOnDiskWithinBound(bool dropped);

    std::filesystem::path m_file;
    uint64_t m_boundBytes;
    std::mutex m_lock;
    sqlite3* m_db = nullptr;
    bool m_disabled = false;
    bool m_failureLogged = false;
};
