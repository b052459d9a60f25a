// The answer cache on real SQLite files in a temp folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "cache/CAnswerCache.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

constexpr char kService[] = "https://localhost:9443";

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::vector<fs::path> SetAsideFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) files.push_back(entry.path());
    return files;
}

class AnswerCache : public ::testing::Test {
protected:
    fs::path File() const { return dir / "cache" / "kzdnfbox" / "answers.sqlite"; }
    fs::path Wal() const { return fs::path(File().string() + "-wal"); }
    static uint64_t Size(const fs::path& file) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        return ec ? 0 : size;
    }
    // The database with its write-ahead log.
    uint64_t OnDisk() const { return Size(File()) + Size(Wal()); }
    testsupport::TempDir dir;
};

TEST_F(AnswerCache, KeepsEachAnswerUnderItsExactRequest) {
    struct Row {
        std::string endpoint, form, body;
    };
    // Requests that differ in one byte, in the endpoint only, or by an empty form.
    const std::vector<Row> rows = {
        {"/front/toolInfo/list", "gameId=1&isPage=true&pageSize=8&page=1", R"({"code":200,"data":[1]})"},
        {"/front/toolInfo/list", "gameId=1&isPage=true&pageSize=8&page=2", R"({"code":200,"data":[2]})"},
        {"/front/toolInfo/list", "gameId=1", R"({"code":200,"data":[3]})"},
        {"/front/toolInfo/listAll", "gameId=1", R"({"code":200,"data":[4]})"},
        {"/front/gameInfo/list", "", R"({"code":200,"data":[5]})"},
        {"/front/tag/list", "type=1", std::string("bytes\0after a NUL", 17)},
        {"/front/toolInfo/list", "gameId=1&toolName=\xe9\xac\xbc", "search in UTF-8"},
        {"/front/toolInfo/list", "gameId=1&toolName=\xb9\xed", "search in GBK"},
    };
    CAnswerCache cache(File(), 1 << 20);
    const int64_t before = NowMs();
    for (const Row& row : rows) ASSERT_TRUE(cache.Store(kService, row.endpoint, row.form, row.body)) << row.form;
    const int64_t after = NowMs();
    for (const Row& row : rows) {
        auto found = cache.Find(kService, row.endpoint, row.form);
        ASSERT_TRUE(found) << row.endpoint << " " << row.form;
        EXPECT_EQ(found->body, row.body);
        EXPECT_GE(found->arrivedMs, before);
        EXPECT_LE(found->arrivedMs, after);
        EXPECT_EQ(found->codepage, platform::AnsiCodePage());
    }
    EXPECT_FALSE(cache.Find(kService, "/front/toolInfo/list", "gameId=1&isPage=true&pageSize=8&page=3"));
    EXPECT_FALSE(cache.Find(kService, "/front/tag/list", "type=1 "));
    EXPECT_FALSE(cache.Find(kService, "/front/tag/list", ""));

    // A newer answer replaces the older one; a new process reads what was kept.
    ASSERT_TRUE(cache.Store(kService, "/front/tag/list", "type=1", "newer"));
    CAnswerCache reopened(File(), 1 << 20);
    ASSERT_TRUE(reopened.Find(kService, "/front/tag/list", "type=1"));
    EXPECT_EQ(reopened.Find(kService, "/front/tag/list", "type=1")->body, "newer");
    auto summary = reopened.Summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->answers, static_cast<int64_t>(rows.size()));
    EXPECT_GE(summary->oldestMs, before);
    EXPECT_GE(summary->newestMs, summary->oldestMs);
    EXPECT_GT(summary->fileBytes, 0u);
}

TEST_F(AnswerCache, RunsInWalModeAndEmptiesOnClear) {
    CAnswerCache cache(File(), 1 << 20);
    ASSERT_TRUE(cache.Store(kService, "/front/tag/list", "type=2", "{}"));
    PluginInfo plugin{1003, "https://host/kz_1003.zip", "2", "0", "kz_1003", "1", "5"};
    ASSERT_TRUE(cache.StorePackage(kService, plugin));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    ASSERT_TRUE(cache.Clear());
    EXPECT_FALSE(cache.Find(kService, "/front/tag/list", "type=2"));
    EXPECT_FALSE(cache.FindPackage(kService, 1003));
    auto summary = cache.Summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->answers, 0);
    EXPECT_EQ(summary->packages, 0);
    EXPECT_EQ(summary->oldestMs, 0);
}

TEST_F(AnswerCache, KeepsPackageRecordsPerToolAndVersionAndFindsTheLastSeen) {
    CAnswerCache cache(File(), 1 << 20);
    PluginInfo first{1003, "https://host/kz_1003.zip", "1", "0", "kz_1003", "1", "5"};
    PluginInfo second = first;
    second.version = "2";
    second.downloadUrl = "https://host/kz_1003_v2.zip";
    PluginInfo other{1007, "https://host/kz_1007.zip", "9", "1", "补丁包_1007", "2", "6"};
    for (const PluginInfo* plugin : {&first, &second, &other}) ASSERT_TRUE(cache.StorePackage(kService, *plugin));
    auto found = cache.FindPackage(kService, 1003);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, "2");
    EXPECT_EQ(found->downloadUrl, second.downloadUrl);
    auto seven = cache.FindPackage(kService, 1007);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->name, other.name);
    EXPECT_EQ(seven->forceUpdate, "1");
    EXPECT_EQ(seven->toolType, "2");
    EXPECT_EQ(seven->gameVersion, "6");
    EXPECT_FALSE(cache.FindPackage(kService, 4242));
    // Seen again, the first version is the last seen.
    ASSERT_TRUE(cache.StorePackage(kService, first));
    EXPECT_EQ(cache.FindPackage(kService, 1003)->version, "1");
    EXPECT_EQ(cache.Summary()->packages, 3);
}

TEST_F(AnswerCache, DropsTheOldestAnswersPastWhatItTakesOnDisk) {
    constexpr uint64_t kBound = 2 << 20;
    CAnswerCache cache(File(), kBound);
    const std::string body(200 << 10, 'x');
    auto page = [](int n) { return "page=" + std::to_string(n); };
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(cache.Store(kService, "/p", page(n), body));
    // Seen again, page 1 is now newer than 2 and 3.
    ASSERT_TRUE(cache.Store(kService, "/p", page(1), body));
    bool secondDropped = false;
    for (int n = 4; n <= 30; ++n) {
        ASSERT_TRUE(cache.Store(kService, "/p", page(n), body));
        EXPECT_LE(OnDisk(), kBound) << "after page " << n;
        EXPECT_TRUE(cache.Find(kService, "/p", page(n))) << "the newest stays";
        if (!secondDropped && !cache.Find(kService, "/p", page(2))) {
            secondDropped = true;
            EXPECT_TRUE(cache.Find(kService, "/p", page(1))) << "the oldest goes first";
            EXPECT_TRUE(cache.Find(kService, "/p", page(3)));
        }
    }
    EXPECT_TRUE(secondDropped);
    auto summary = cache.Summary();
    ASSERT_TRUE(summary);
    EXPECT_LE(summary->fileBytes, kBound);
    EXPECT_GE(summary->answers, 3) << "the bound is used, not only its answers' bytes";
    // One answer over the bound on its own is not kept, and leaves nothing behind.
    ASSERT_TRUE(cache.Store(kService, "/p", "huge", std::string(kBound + 1, 'y')));
    EXPECT_FALSE(cache.Find(kService, "/p", "huge"));
    EXPECT_EQ(cache.Summary()->answers, 0);
    EXPECT_LE(OnDisk(), kBound);
}

// Its pages are 64 KiB: the log must be written back long before SQLite's
// default of 1000 pages.
TEST_F(AnswerCache, KeepsItsLogWithinAFewMegabytesWhileAnswersArrive) {
    CAnswerCache cache(File(), 256ull << 20);
    const std::string catalogue(3 << 20, 'c');
    uint64_t largest = 0;
    for (int n = 1; n <= 300; ++n) {
        ASSERT_TRUE(cache.Store(kService, "/front/toolInfo/list", "page=" + std::to_string(n), std::string(6000, 'p')));
        if (n % 60 == 0) {
            ASSERT_TRUE(cache.Store(kService, "/front/toolInfo/listAll", "gameId=1", catalogue));
        }
        largest = std::max(largest, Size(Wal()));
    }
    EXPECT_LE(largest, 6u << 20);
    EXPECT_TRUE(cache.Find(kService, "/front/toolInfo/list", "page=1"));
    // A file that an earlier version made is bounded the same way once opened.
    CAnswerCache reopened(File(), 256ull << 20);
    for (int n = 1; n <= 100; ++n) ASSERT_TRUE(reopened.Store(kService, "/again", std::to_string(n), std::string(6000, 'a')));
    EXPECT_LE(Size(Wal()), 6u << 20);
}

// One service's answers never stand in for another's: the key is the base
// address as the settings name it, in any letter case of scheme and host.
TEST_F(AnswerCache, KeepsAnswersAndPackagesPerService) {
    CAnswerCache cache(File(), 1 << 20);
    const std::string service = CAnswerCache::ServiceKey("https://Cat.Example:9443/");
    ASSERT_TRUE(cache.Store(service, "/front/tag/list", "type=1", "tags of one"));
    PluginInfo plugin;
    plugin.toolInfoId = 7;
    plugin.version = "1";
    ASSERT_TRUE(cache.StorePackage(service, plugin));
    struct Row {
        const char* baseUrl;
        bool sameService;
    };
    const Row rows[] = {
        {"https://cat.example:9443", true},
        {"HTTPS://CAT.EXAMPLE:9443//", true},
        {"https://user:secret@cat.example:9443", true},
        {"https://cat.example:9444", false},
        {"https://other.example:9443", false},
        {"https://cat.example:9443/elsewhere", false},
        {"https://127.0.0.1:1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.baseUrl);
        const std::string key = CAnswerCache::ServiceKey(row.baseUrl);
        EXPECT_EQ(cache.Find(key, "/front/tag/list", "type=1").has_value(), row.sameService);
        EXPECT_EQ(cache.FindPackage(key, 7).has_value(), row.sameService);
    }
    EXPECT_EQ(CAnswerCache::ServiceKey("https://cat.example:9443/Path/"), "https://cat.example:9443/Path")
        << "a path keeps its case";
}

// A cache file from before answers were kept per service opens, its answers
// (which name no service) gone, and takes new ones.
TEST_F(AnswerCache, UpgradesACacheWithoutServicesCleanly) {
    fs::create_directories(File().parent_path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
        const char* old =
            "PRAGMA application_id=1264206147;"
            "CREATE TABLE answers(endpoint BLOB NOT NULL, form BLOB NOT NULL, body BLOB NOT NULL,"
            " arrived INTEGER NOT NULL, codepage BLOB NOT NULL, size INTEGER NOT NULL, PRIMARY KEY(endpoint, form));"
            "CREATE INDEX answers_by_arrival ON answers(arrived);"
            "CREATE TABLE packages(tool_id INTEGER NOT NULL, version BLOB NOT NULL, download_url BLOB,"
            " force_update BLOB, name BLOB, tool_type BLOB, game_version BLOB, seen INTEGER NOT NULL,"
            " PRIMARY KEY(tool_id, version));"
            "INSERT INTO answers VALUES('/front/tag/list', 'type=1', 'another service', 1, 'UTF-8', 30);"
            "INSERT INTO packages VALUES(7, '1', 'https://x/kz_7.zip', '0', 'kz_7', '1', '1', 1);";
        ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    platform::DebugOutputCapture capture;
    CAnswerCache cache(File(), 1 << 20);
    EXPECT_FALSE(cache.Find(kService, "/front/tag/list", "type=1")) << "an answer of no named service is not used";
    EXPECT_FALSE(cache.FindPackage(kService, 7));
    EXPECT_TRUE(SetAsideFiles(File().parent_path()).empty()) << "an upgrade, not a damaged file";
    ASSERT_TRUE(cache.Store(kService, "/front/tag/list", "type=1", "new"));
    EXPECT_EQ(cache.Find(kService, "/front/tag/list", "type=1")->body, "new");
    EXPECT_EQ(cache.Summary()->answers, 1);
    EXPECT_TRUE(capture.Contains("per service")) << "the upgrade is said once";
}

TEST_F(AnswerCache, SetsADamagedOrForeignFileAsideAndStartsANewOne) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& file) { WriteFile(file, std::string(8192, '\x5a')); }},
        {"a truncated header", [](const fs::path& file) { WriteFile(file, "SQLite format 3"); }},
        {"another program's database",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        const fs::path file = folder / "answers.sqlite";
        fs::create_directories(folder.path());
        c.make(file);
        const std::string before = ReadFile(file);
        platform::DebugOutputCapture capture;
        CAnswerCache cache(file, 1 << 20);
        ASSERT_TRUE(cache.Store(kService, "/front/tag/list", "type=1", "kept"));
        EXPECT_EQ(cache.Find(kService, "/front/tag/list", "type=1")->body, "kept");
        std::vector<fs::path> aside = SetAsideFiles(folder.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), before) << "set aside as it was";
        EXPECT_TRUE(capture.Contains("set aside as " + aside[0].string())) << "one debugger line names it";
    }
}

// A folder with a Chinese name reads in the log as it is, also under CP936.
TEST_F(AnswerCache, ItsLinesNameTheFileInUtf8UnderAnyCodePage) {
    platform::SetAnsiCodePage("CP936");
    const fs::path folder = dir / "缓存";
    WriteFile(folder, "a file where the folder should be");
    platform::DebugOutputCapture capture;
    CAnswerCache cache(folder / "kzdnfbox" / "answers.sqlite", 1 << 20);
    EXPECT_FALSE(cache.Find(kService, "/front/tag/list", "type=1"));
    platform::SetAnsiCodePage("");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_TRUE(capture.Contains((folder / "kzdnfbox" / "answers.sqlite").string())) << capture.Lines()[0];
}

TEST_F(AnswerCache, AnUnusableFolderLeavesTheCacheOffWithOneLine) {
    // The cache folder's place is taken by a file: no folder can be made there.
    WriteFile(dir / "cache", "a file");
    platform::DebugOutputCapture capture;
    CAnswerCache cache(File(), 1 << 20);
    EXPECT_FALSE(cache.Store(kService, "/front/tag/list", "type=1", "{}"));
    EXPECT_FALSE(cache.Find(kService, "/front/tag/list", "type=1"));
    EXPECT_FALSE(cache.StorePackage(kService, PluginInfo{}));
    EXPECT_FALSE(cache.FindPackage(kService, 1));
    EXPECT_FALSE(cache.Summary());
    EXPECT_FALSE(cache.Clear());
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("answers are not kept"), std::string::npos) << capture.Lines()[0];
}

}  // namespace
