// The catalogue requests with an answer cache, against the stand-in service.
#include <gtest/gtest.h>

#include "cache/CAnswerCache.h"
#include "outcome/ExitCode.h"
#include "outcome/OutcomeWords.h"
#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "platform/DebugOutput.h"
#include "service/demo/DemoCatalogue.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace {

using CacheUse = CDownloadModule::CacheUse;

// What a run of the start-up and apply requests leaves: the requests the
// service saw, the debugger lines and the store's contents.
struct RunTrace {
    // Both lists keep their order, so comparing two traces also compares the sequence of requests
    // and lines.
    std::vector<std::string> requests;
    std::vector<std::string> lines;
    // `pageTools` adds up what the three page queries returned; the other counts are sizes read
    // from the CAppData store after the visit.
    size_t tools = 0, heroTags = 0, pageTools = 0, packages = 0;
};

// Every test gets its own running service, folder and cache file, but the settings and the
// CAppData store are process-wide, so SetUp points them at this test's service and resets the
// store.
class CatalogueCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.Start()) << svc.error();
        platform::Settings::Set(svc.Settings());
        ResetStore();
    }
    // The store is a singleton that outlives the fixture; what one test loaded would otherwise
    // still be there for the next.
    void TearDown() override { CAppData::GetInstance().Reset(); }
    static void ResetStore() {
        CAppData::GetInstance().Reset();
        CAppData::GetInstance().InitHeroTagIds();
    }
    // The start-up sequence, a tab page, a search page and an apply's package query.
    RunTrace Visit(CDownloadModule& engine) {
        // Store and request log are both emptied first, so the trace holds this visit alone.
        // Without that, an engine that loaded nothing could seem to succeed on the tools an
        // earlier visit left behind.
        ResetStore();
        svc.server().ClearCatalogueRequests();
        RunTrace trace;
        CAppData& app = CAppData::GetInstance();
        {
            // The capture lives only in this block, so its lines have to be copied into the trace
            // before the block ends.
            platform::DebugOutputCapture capture;
            // The game list comes first because it sets the store's m_nGameId, and a tool page
            // request is made for a particular game.
            engine.LoadGameInfo();
            engine.LoadTags("1");
            engine.LoadTags("2");
            engine.LoadAllTools();
            trace.pageTools = engine.QueryToolPage(1, "", "").size();
            trace.pageTools += engine.QueryToolPage(1, "46", "").size();
            trace.pageTools += engine.QueryToolPage(1, "", "鬼剑士").size();
            engine.QueryStartGameData("1010,1007,1003");
            trace.lines = capture.Lines();
        }
        trace.requests = svc.server().CatalogueRequests();
        trace.tools = app.m_mapTileTools.size();
        trace.heroTags = app.m_setHeroTags.size();
        trace.packages = app.m_mapPluginInfo.size();
        return trace;
    }

    // Members are destroyed in reverse order, so the cache goes before the folder that holds its
    // file.
    service::testing::RunningService svc;
    testsupport::TempDir dir;
    CAnswerCache cache{dir / "answers.sqlite", 64 << 20};
};

TEST_F(CatalogueCache, KeepsEveryUsableAnswerWithoutChangingARequestOrALine) {
    CDownloadModule plain;
    const RunTrace without = Visit(plain);
    CDownloadModule engine;
    engine.SetAnswerCache(&cache, CacheUse::kKeep);
    const RunTrace with = Visit(engine);
    // The uncached visit is the yardstick: keeping answers must add, drop or reorder no request
    // and print no extra line.
    EXPECT_EQ(with.requests, without.requests);
    EXPECT_EQ(with.lines, without.lines);
    // Equal traces could both be empty, so the counts are also held against the service's own
    // catalogue and the three package ids asked for.
    EXPECT_EQ(with.tools, svc.catalogue().tools.size());
    EXPECT_EQ(with.packages, 3u);

    auto summary = cache.Summary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->answers, 8) << "game list, two tag lists, the catalogue, three pages, the packages";
    EXPECT_EQ(summary->packages, 3);
    // An answer is found by service, path and form together. Taking path and form from the same
    // ToolPageRequest builder keeps this lookup in step with the requests the engine sends.
    const auto page = cache.Find(CAnswerCache::ServiceKey(svc.catalogueUrl()), CDownloadModule::ToolPageRequest(service::kDemoGameId, 1, "46", "").path,
                                 CDownloadModule::ToolPageRequest(service::kDemoGameId, 1, "46", "").form);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("\"code\":200"), std::string::npos);
    EXPECT_EQ(cache.FindPackage(CAnswerCache::ServiceKey(svc.catalogueUrl()), 1007)->name, "补丁包_1007");
}

TEST_F(CatalogueCache, KeepsNoAnswerThatFailedItsChecks) {
    CDownloadModule engine;
    engine.SetAnswerCache(&cache, CacheUse::kKeep);
    for (const char* fault : {"badjson@/front/tag/list", "error500@/front/toolInfo/list"}) {
        SCOPED_TRACE(fault);
        // Both faults are in force together for the three requests below.
        ASSERT_TRUE(svc.SetFault(fault));
    }
    engine.LoadGameInfo();
    engine.LoadTags("1");
    engine.QueryToolPage(1, "", "");
    // A 500 whose body still says 200 is read as usable, as the reader does.
    const CatalogueRequest tags = CDownloadModule::TagsRequest("1");
    EXPECT_FALSE(cache.Find(CAnswerCache::ServiceKey(svc.catalogueUrl()), tags.path, tags.form)) << "not JSON";
    // Of three requests, the game list and the tool page are kept and the broken tag list is not,
    // which leaves 2.
    EXPECT_EQ(cache.Summary()->answers, 2);
}

TEST_F(CatalogueCache, AnswersFromTheCacheOnlyWhenTheServiceCannotBeReached) {
    CDownloadModule online;
    online.SetAnswerCache(&cache, CacheUse::kKeep);
    // This visit fills the cache and also gives the counts that the offline visits must reproduce.
    const RunTrace first = Visit(online);
    svc.Stop();

    struct Row {
        CacheUse use;
        bool answered;
    };
    // With the service stopped, kFallBack and kOnly both read the cache. kKeep only stores
    // answers, so it finds as little as kOff even though the cache is full.
    for (Row row : {Row{CacheUse::kFallBack, true}, Row{CacheUse::kOnly, true}, Row{CacheUse::kKeep, false},
                    Row{CacheUse::kOff, false}}) {
        SCOPED_TRACE(static_cast<int>(row.use));
        CDownloadModule engine;
        engine.SetAnswerCache(&cache, row.use);
        const RunTrace offline = Visit(engine);
        EXPECT_EQ(offline.tools, row.answered ? first.tools : 0u);
        EXPECT_EQ(offline.heroTags, row.answered ? first.heroTags : 0u);
        EXPECT_EQ(offline.pageTools, row.answered ? first.pageTools : 0u);
        EXPECT_EQ(offline.packages, row.answered ? 3u : 0u);
        EXPECT_EQ(engine.m_bAnswerFromCache, row.answered);
        EXPECT_EQ(engine.m_nOldestCachedMs > 0, row.answered);
        // A request never answered before finds nothing.
        EXPECT_TRUE(engine.QueryToolPage(2, "46", "").empty());
        // Both flags describe the latest request alone: this miss clears m_bAnswerFromCache even
        // after a visit answered from the cache.
        EXPECT_FALSE(engine.m_bAnswerUsable);
        EXPECT_FALSE(engine.m_bAnswerFromCache);
    }
}

TEST_F(CatalogueCache, AProxyDownFallsBackButAnUntrustedCertificateABadCaFileOrABadAnswerDoNot) {
    CDownloadModule online;
    online.SetAnswerCache(&cache, CacheUse::kKeep);
    // Puts a good game list into the cache, so that a wrong fallback below would have something to
    // return.
    online.LoadGameInfo();
    ASSERT_EQ(CAppData::GetInstance().m_nGameId, service::kDemoGameId);

    // An answer that arrived is the service's word, however bad: no fallback.
    for (const char* fault : {"badjson@/front/gameInfo/list", "cut@/front/gameInfo/list"}) {
        SCOPED_TRACE(fault);
        ASSERT_TRUE(svc.SetFault(fault));
        // The game id loaded above has to go, or the check that this engine did not load it would
        // fail.
        ResetStore();
        CDownloadModule engine;
        engine.SetAnswerCache(&cache, CacheUse::kFallBack);
        engine.LoadGameInfo();
        EXPECT_FALSE(engine.m_bAnswerFromCache);
        EXPECT_NE(CAppData::GetInstance().m_nGameId, service::kDemoGameId);
        svc.ClearFaults();
    }

    // Not offline: the program's own refusal of what it was shown or given.
    service::testing::RunningServiceOptions untrustedOptions;
    untrustedOptions.untrustedCert = true;
    service::testing::RunningService untrusted(untrustedOptions);
    ASSERT_TRUE(untrusted.Start()) << untrusted.error();
    platform::Settings withUnreadableCa = svc.Settings();
    // Here the service is sound and only the CA file is missing; both cases must end in the same
    // exit code, kExitCertificateUntrusted.
    withUnreadableCa.ca_file = (dir / "no-such-ca.pem").string();
    for (const platform::Settings& settings : {untrusted.Settings(), withUnreadableCa}) {
        SCOPED_TRACE(settings.catalogue_url + " " + settings.ca_file);
        platform::Settings::Set(settings);
        ResetStore();
        CDownloadModule engine;
        engine.SetAnswerCache(&cache, CacheUse::kFallBack);
        engine.LoadGameInfo();
        EXPECT_FALSE(engine.m_bAnswerFromCache) << "a certificate that cannot be trusted is said as it is";
        EXPECT_EQ(ExitCodeOf(engine.m_client.outcome), kExitCertificateUntrusted) << CliWords(engine.m_client.outcome);
    }

    // The same service behind a proxy that is down: offline, with the cause kept.
    platform::Settings::Set(svc.Settings());
    // Nothing is expected to listen on port 1 of the loopback address, so the connection to the
    // proxy is refused at once.
    setenv("https_proxy", "http://127.0.0.1:1", 1);
    ResetStore();
    CDownloadModule engine;
    engine.SetAnswerCache(&cache, CacheUse::kFallBack);
    engine.LoadGameInfo();
    // The variable belongs to the whole process, so it is removed right after the one request that
    // needs it; later requests would otherwise go to the dead proxy too.
    unsetenv("https_proxy");
    EXPECT_TRUE(engine.m_bAnswerFromCache);
    EXPECT_EQ(CAppData::GetInstance().m_nGameId, service::kDemoGameId);
    // Although the request was answered from the cache, m_offlineCause still holds the failure,
    // naming the proxy, the variable it came from and the service behind it.
    EXPECT_EQ(CliWords(engine.m_offlineCause), "the proxy http://127.0.0.1:1 (https_proxy) cannot be reached (connection "
                                                "refused), so " + svc.catalogueUrl() + " cannot be either");
}

// A miss under kOnly does not turn into a request: with an empty cache the whole visit reaches the
// service zero times and stores nothing.
TEST_F(CatalogueCache, OnlyTheCacheSendsNothing) {
    CDownloadModule engine;
    engine.SetAnswerCache(&cache, CacheUse::kOnly);
    const RunTrace trace = Visit(engine);
    EXPECT_TRUE(trace.requests.empty());
    EXPECT_EQ(trace.tools, 0u) << "an empty cache answers nothing";
    EXPECT_EQ(cache.Summary()->answers, 0);
}

TEST_F(CatalogueCache, TheGamePathAnswerIsKeptAndReadBack) {
    CDownloadModule engine;
    // kFallBack also stores what it receives while online, which is why the same question can be
    // answered after Stop without a kKeep run first.
    engine.SetAnswerCache(&cache, CacheUse::kFallBack);
    const std::u16string folder = engine.QueryGamePath("");
    ASSERT_FALSE(folder.empty());
    svc.Stop();
    EXPECT_EQ(engine.QueryGamePath(""), folder);
    EXPECT_GT(engine.m_nOldestCachedMs, 0);
    EXPECT_TRUE(engine.QueryGamePath("4242").empty()) << "another game's path was never asked";
}

TEST_F(CatalogueCache, AnUnusableCacheLeavesTheRequestsWorking) {
    // A regular file in place of the parent folder makes the database path impossible to open
    // whatever rights the test runs with, which file permissions would not ensure for root.
    testsupport::WriteFile(dir / "blocked", "a file where the folder should be");
    CAnswerCache unusable(dir / "blocked" / "answers.sqlite", 1 << 20);
    CDownloadModule plain;
    const RunTrace without = Visit(plain);
    CDownloadModule engine;
    engine.SetAnswerCache(&unusable, CacheUse::kFallBack);
    const RunTrace with = Visit(engine);
    EXPECT_EQ(with.requests, without.requests);
    EXPECT_EQ(with.tools, without.tools);
    EXPECT_EQ(with.pageTools, without.pageTools);
    EXPECT_EQ(with.packages, 3u);
    // The visit makes eight requests but may add only one line, so the notice must not be repeated
    // for each request.
    ASSERT_EQ(with.lines.size(), without.lines.size() + 1) << "one line says the cache is off";
}

}  // namespace
