#include "cache/CAnswerCache.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "cache/SqliteStatement.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramDir.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

// "KZAC": a database with another id is not ours and is set aside, never read.
constexpr int64_t kApplicationId = 0x4B5A4143;

// Answers and package records belong to the service that gave them.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS answers(service BLOB NOT NULL, endpoint BLOB NOT NULL, form BLOB NOT NULL,"
    " body BLOB NOT NULL, arrived INTEGER NOT NULL, codepage BLOB NOT NULL, size INTEGER NOT NULL,"
    " PRIMARY KEY(service, endpoint, form));"
    "CREATE INDEX IF NOT EXISTS answers_by_arrival ON answers(arrived);"
    "CREATE TABLE IF NOT EXISTS packages(service BLOB NOT NULL, tool_id INTEGER NOT NULL, version BLOB NOT NULL,"
    " download_url BLOB, force_update BLOB, name BLOB, tool_type BLOB, game_version BLOB, seen INTEGER NOT NULL,"
    " PRIMARY KEY(service, tool_id, version));";

// A cache from before answers were kept per service: its rows cannot be told
// apart by service, so they go, and the tables are made anew.
constexpr const char* kUpgradeFromUnkeyed =
    "BEGIN IMMEDIATE;"
    "DROP INDEX IF EXISTS answers_by_arrival; DROP TABLE IF EXISTS answers; DROP TABLE IF EXISTS packages;"
    "COMMIT;";

int64_t NowMs() {
    using namespace std::chrono;
    // Wall-clock time, because the stamps are stored and compared with those of later runs; a
    // steady clock would mean nothing after a restart.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// SQLite's extended codes carry the primary code in the low byte: 779 (a corrupt index) is 3 * 256
// + 11, and the mask leaves 11, SQLITE_CORRUPT. Busy, full or read-only results are not damage and
// must not cost the user the file.
bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The log may grow to this before it is written back and cut; answers
// are large, so a checkpoint every few megabytes keeps it from growing far.
constexpr uint64_t kWalLimitBytes = 6ull << 20;

// A missing file counts as 0, which suits the log: it need not exist beside the database.
uint64_t FileSize(const fs::path& file) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<uint64_t>(size);
}

fs::path WithSuffix(const fs::path& file, const std::string& suffix) { return fs::path(file.string() + suffix); }

}  // namespace

std::string CAnswerCache::ServiceKey(const std::string& baseUrl) {
    std::string key = baseUrl;
    while (!key.empty() && key.back() == '/') key.pop_back();
    const size_t scheme = key.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = key.find_first_of("/?#", start);
    if (end == std::string::npos) end = key.size();
    // User information is not part of which service it is.
    const size_t at = key.rfind('@', end);
    if (at != std::string::npos && at >= start) {
        key.erase(start, at + 1 - start);
        end -= at + 1 - start;
    }
    for (size_t i = 0; i < end; ++i)
        if (key[i] >= 'A' && key[i] <= 'Z') key[i] = static_cast<char>(key[i] - 'A' + 'a');
    return key;
}

CAnswerCache::CAnswerCache(fs::path file, uint64_t boundBytes) : m_file(std::move(file)), m_boundBytes(boundBytes) {}

CAnswerCache::~CAnswerCache() { Close(); }

fs::path CAnswerCache::DefaultFile() { return platform::CacheHome() / "kzdnfbox" / "answers.sqlite"; }

CAnswerCache& CAnswerCache::Program() {
    // Built on the first call, so the bound is read from the settings once and a later change has
    // no effect on this object.
    static CAnswerCache cache(DefaultFile(), platform::Settings::Get().CacheBytes());
    return cache;
}

std::string CAnswerCache::FormatTime(int64_t unixMs) {
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    char text[32] = {};
    // Either call can fail, for instance on a year out of range; the caller then still gets
    // printable text.
    if (!localtime_r(&seconds, &local) || !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local)) return "?";
    return text;
}

void CAnswerCache::Close() {
    // The v2 form matters: NoteFailure can get here while the caller's SqliteStatement is still
    // alive. SQLite then keeps the connection until that statement is finalized, where plain
    // sqlite3_close would refuse with SQLITE_BUSY.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// The debugger lines name the file as the system does, in UTF-8, whatever the
// ANSI code page.
void CAnswerCache::Disable(const std::string& cause) {
    Close();
    m_disabled = true;
    platform::OutputDebugStringUtf8("answer cache: " + m_file.string() + ": " + cause + "; answers are not kept");
}

void CAnswerCache::SetAside(const std::string& cause) {
    Close();
    const fs::path aside = WithSuffix(m_file, ".damaged-" + std::to_string(NowMs()));
    std::error_code ec;
    fs::rename(m_file, aside, ec);
    if (ec) {
        Disable(cause + ", and it cannot be set aside (" + ec.message() + ")");
        return;
    }
    // The log and index of the old file belong to it, not to the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(WithSuffix(m_file, suffix), ignored)) fs::rename(WithSuffix(m_file, suffix), WithSuffix(aside, suffix), ignored);
    }
    platform::OutputDebugStringUtf8("answer cache: " + m_file.string() + " cannot be used (" + cause + "); set aside as " +
                                 aside.string() + ", a new one started");
}

bool CAnswerCache::OpenFile() {
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    if (ec) {
        Disable("its folder cannot be made (" + ec.message() + ")");
        return false;
    }
    // NOMUTEX drops SQLite's own locking of the connection, so m_lock is what keeps two threads
    // from using it at once. A successful open says little about the content, as SQLite reads the
    // file only when the first statement needs it.
    const int rc = sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // SQLite usually hands out a connection even when opening fails; Disable closes it.
    if (rc != SQLITE_OK) {
        Disable(std::string("it cannot be opened (") + sqlite3_errstr(rc) + ")");
        return false;
    }
    // Another process writing: wait a little rather than fail at once.
    sqlite3_busy_timeout(m_db, 2000);
    return true;
}

// The statements end here: the journal mode cannot change while one reads.
int CAnswerCache::ReadHeader(int64_t& applicationId, int64_t& tableCount) {
    // The first real read of the file, so a file that is no database shows up here as
    // SQLITE_NOTADB. A new, empty file answers 0 here and 0 tables below.
    SqliteStatement id(m_db, "PRAGMA application_id");
    int rc = id.Step();
    if (rc != SQLITE_ROW) return rc;
    applicationId = id.Integer(0);
    SqliteStatement tables(m_db, "SELECT count(*) FROM sqlite_master");
    if ((rc = tables.Step()) != SQLITE_ROW) return rc;
    tableCount = tables.Integer(0);
    return SQLITE_OK;
}

// Checks that the file is ours (or new), then sets WAL and the tables up.
bool CAnswerCache::Prepare(std::string& cause, bool& damaged) {
    damaged = false;
    auto fail = [&](int rc, const char* what) {
        damaged = IsDamage(rc);
        cause = std::string(what) + ": " + sqlite3_errstr(rc);
        return false;
    };
    int64_t applicationId = 0;
    int64_t tableCount = 0;
    int rc = ReadHeader(applicationId, tableCount);
    if (rc != SQLITE_OK) return fail(rc, "reading its header");
    if (applicationId != kApplicationId) {
        if (tableCount != 0) {
            cause = "not an answer cache (application id " + std::to_string(applicationId) + ")";
            damaged = true;
            return false;
        }
        // New: freed pages go back to the file system as the bound drops answers.
        // Answers are blobs of kilobytes to megabytes: large pages keep their chains short.
        if ((rc = sqlite3_exec(m_db, "PRAGMA page_size=65536; PRAGMA auto_vacuum=INCREMENTAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc, "setting it up");
        const std::string setId = "PRAGMA application_id=" + std::to_string(kApplicationId);
        if ((rc = sqlite3_exec(m_db, setId.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, "setting it up");
    }
    if ((rc = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return fail(rc, "turning on its log");
    if ((rc = BoundTheLog()) != SQLITE_OK) return fail(rc, "bounding its log");
    if ((rc = UpgradeUnkeyed()) != SQLITE_OK) return fail(rc, "upgrading its tables");
    if ((rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc, "making its tables");
    return true;
}

int CAnswerCache::UpgradeUnkeyed() {
    bool unkeyed = false;
    {
        // Ended before the tables change: a statement still open would hold them.
        SqliteStatement old(m_db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'answers'"
                            " AND NOT EXISTS (SELECT 1 FROM pragma_table_info('answers') WHERE name = 'service')");
        const int rc = old.Step();
        if (rc != SQLITE_ROW) return rc;
        unkeyed = old.Integer(0) != 0;
    }
    if (!unkeyed) return SQLITE_OK;
    const int rc = sqlite3_exec(m_db, kUpgradeFromUnkeyed, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    platform::OutputDebugStringUtf8("answer cache: " + m_file.string() +
                                 " held answers of no named service; they were dropped and the cache keeps them per service now");
    return SQLITE_OK;
}

uint64_t CAnswerCache::WalLimitBytes() const { return std::min(kWalLimitBytes, m_boundBytes / 4); }

int64_t CAnswerCache::Pragma(const char* name) {
    SqliteStatement pragma(m_db, (std::string("PRAGMA ") + name).c_str());
    return pragma.Step() == SQLITE_ROW ? pragma.Integer(0) : -1;
}

// SQLite counts its checkpoint interval in pages: at 64 KiB a page its
// default of 1000 lets the log reach 64 MB, whatever the cache's bound.
int CAnswerCache::BoundTheLog() {
    const int64_t pageSize = Pragma("page_size");
    if (pageSize <= 0) return SQLITE_ERROR;
    const int64_t limit = static_cast<int64_t>(WalLimitBytes());
    const int64_t pages = std::max<int64_t>(1, limit / pageSize);
    // Each answer is read once when it is needed: a small page cache serves,
    // where SQLite's default would fill 2 MB as the file grows.
    const std::string pragmas = "PRAGMA wal_autocheckpoint=" + std::to_string(pages) +
                                "; PRAGMA journal_size_limit=" + std::to_string(limit) + "; PRAGMA cache_size=-512";
    return sqlite3_exec(m_db, pragmas.c_str(), nullptr, nullptr, nullptr);
}

// On return m_db is set only if Prepare succeeded, since both failure paths close it. That is why
// a non-null m_db alone is enough for the quick exit.
bool CAnswerCache::EnsureOpen() {
    if (m_db) return true;
    if (m_disabled) return false;
    // Twice at most: the second time with a new file in place of a damaged one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!OpenFile()) return false;
        std::string cause;
        bool damaged = false;
        if (Prepare(cause, damaged)) return true;
        if (!damaged) {
            Disable(cause);
            return false;
        }
        SetAside(cause);
        if (m_disabled) return false;
    }
    Disable("a new file cannot be started");
    return false;
}

void CAnswerCache::NoteFailure(int rc, const char* what) {
    if (IsDamage(rc)) {
        SetAside(std::string(what) + ": " + sqlite3_errstr(rc));
        return;
    }
    // A full disk or a read-only file: said once, the program goes on without.
    if (m_failureLogged) return;
    m_failureLogged = true;
    platform::OutputDebugStringUtf8("answer cache: " + m_file.string() + ": " + what + " failed (" + sqlite3_errstr(rc) + ")");
}

uint64_t CAnswerCache::PagesInUseBytes() {
    const int64_t pageSize = Pragma("page_size"), pages = Pragma("page_count"), free = Pragma("freelist_count");
    if (pageSize <= 0 || pages < 0 || free < 0) return 0;
    return static_cast<uint64_t>(pages - free) * static_cast<uint64_t>(pageSize);
}

// What the cache takes on disk once its free pages are given back: the pages
// in use and a log at its limit. The oldest answers go until that fits.
bool CAnswerCache::DropPastBound() {
    bool dropped = false;
    while (PagesInUseBytes() + WalLimitBytes() > m_boundBytes) {
        SqliteStatement oldest(m_db, "SELECT rowid FROM answers ORDER BY arrived, rowid LIMIT 1");
        if (oldest.Step() != SQLITE_ROW) break;
        if (SqliteStatement(m_db, "DELETE FROM answers WHERE rowid = ?1").Bind(1, oldest.Integer(0)).Step() != SQLITE_DONE)
            break;
        dropped = true;
    }
    return dropped;
}

void CAnswerCache::KeepOnDiskWithinBound(bool dropped) {
    const uint64_t wal = FileSize(WithSuffix(m_file, "-wal"));
    const bool pastBound = FileSize(m_file) + wal > m_boundBytes;
    // Free pages (replaced or dropped answers) go back to the file system; the
    // file shrinks when the log is written back.
    if (dropped || pastBound) sqlite3_exec(m_db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
    // One large answer can carry the log past its limit before a checkpoint; cut it back now.
    // Another process reading keeps the log: it is cut at a later store.
    if (dropped || pastBound || wal > WalLimitBytes())
        sqlite3_exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

bool CAnswerCache::Store(std::string_view service, std::string_view endpoint, std::string_view form,
                         std::string_view body) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpen()) return false;
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool dropped = false;
    if (rc == SQLITE_OK) {
        SqliteStatement insert(m_db,
                               "INSERT OR REPLACE INTO answers(endpoint, form, body, arrived, codepage, size, service)"
                               " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        const int64_t size = static_cast<int64_t>(endpoint.size() + form.size() + body.size());
        const std::string codepage = platform::AnsiCodePage();
        rc = insert.Bind(1, endpoint).Bind(2, form).Bind(3, body).Bind(4, NowMs()).Bind(5, codepage).Bind(6, size).Bind(7, service).Step();
        if (rc == SQLITE_DONE) {
            dropped = DropPastBound();
            rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        NoteFailure(rc, "keeping an answer");
        return false;
    }
    KeepOnDiskWithinBound(dropped);
    return true;
}

std::optional<CachedAnswer> CAnswerCache::Find(std::string_view service, std::string_view endpoint,
                                               std::string_view form) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpen()) return std::nullopt;
    SqliteStatement select(m_db,
                           "SELECT body, arrived, codepage FROM answers WHERE endpoint = ?1 AND form = ?2 AND service = ?3");
    const int rc = select.Bind(1, endpoint).Bind(2, form).Bind(3, service).Step();
    if (rc == SQLITE_ROW) return CachedAnswer{select.Bytes(0), select.Integer(1), select.Bytes(2)};
    if (rc != SQLITE_DONE) NoteFailure(rc, "reading an answer");
    return std::nullopt;
}

bool CAnswerCache::StorePackage(std::string_view service, const PluginInfo& plugin) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpen()) return false;
    SqliteStatement insert(m_db,
                           "INSERT OR REPLACE INTO packages(tool_id, version, download_url, force_update, name,"
                           " tool_type, game_version, seen, service) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    const int rc = insert.Bind(1, int64_t{plugin.toolInfoId})
                       .Bind(2, plugin.version)
                       .Bind(3, plugin.downloadUrl)
                       .Bind(4, plugin.forceUpdate)
                       .Bind(5, plugin.name)
                       .Bind(6, plugin.toolType)
                       .Bind(7, plugin.gameVersion)
                       .Bind(8, NowMs())
                       .Bind(9, service)
                       .Step();
    if (rc == SQLITE_DONE) return true;
    NoteFailure(rc, "keeping a package record");
    return false;
}

std::optional<PluginInfo> CAnswerCache::FindPackage(std::string_view service, int32_t toolInfoId) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpen()) return std::nullopt;
    SqliteStatement select(m_db,
                           "SELECT version, download_url, force_update, name, tool_type, game_version FROM packages"
                           " WHERE tool_id = ?1 AND service = ?2 ORDER BY seen DESC, rowid DESC LIMIT 1");
    const int rc = select.Bind(1, int64_t{toolInfoId}).Bind(2, service).Step();
    if (rc == SQLITE_ROW) {
        PluginInfo plugin;
        plugin.toolInfoId = toolInfoId;
        plugin.version = select.Bytes(0);
        plugin.downloadUrl = select.Bytes(1);
        plugin.forceUpdate = select.Bytes(2);
        plugin.name = select.Bytes(3);
        plugin.toolType = select.Bytes(4);
        plugin.gameVersion = select.Bytes(5);
        return plugin;
    }
    if (rc != SQLITE_DONE) NoteFailure(rc, "reading a package record");
    return std::nullopt;
}

std::optional<AnswerCacheSummary> CAnswerCache::Summary() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpen()) return std::nullopt;
    AnswerCacheSummary summary;
    // MIN and MAX are NULL on an empty table, which COALESCE turns into 0. An aggregate yields one
    // row even then, so anything but SQLITE_ROW is a failure.
    SqliteStatement answers(m_db, "SELECT count(*), COALESCE(MIN(arrived), 0), COALESCE(MAX(arrived), 0) FROM answers");
    int rc = answers.Step();
    if (rc != SQLITE_ROW) {
        NoteFailure(rc, "counting the answers");
        return std::nullopt;
    }
    summary.answers = answers.Integer(0);
    summary.oldestMs = answers.Integer(1);
    summary.newestMs = answers.Integer(2);
    SqliteStatement packages(m_db, "SELECT count(*) FROM packages");
    if ((rc = packages.Step()) != SQLITE_ROW) {
        NoteFailure(rc, "counting the package records");
        return std::nullopt;
    }
    summary.packages = packages.Integer(0);
    // Recent commits may still be only in the log, so the database file alone would understate the
    // space in use.
    summary.fileBytes = FileSize(m_file) + FileSize(WithSuffix(m_file, "-wal"));
    return summary;
}

bool CAnswerCache::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureOpen()) return false;
    const int rc = sqlite3_exec(m_db, "DELETE FROM answers; DELETE FROM packages", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        NoteFailure(rc, "emptying the cache");
        return false;
    }
    // Gives the space back: the freed pages, then the log.
    sqlite3_exec(m_db, "PRAGMA incremental_vacuum; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    return true;
}
