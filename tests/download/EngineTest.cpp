#include <atomic>
#include <memory>

#include "EngineFixture.h"
#include "download/CDownloadModule.h"
#include "download/IsFileUrl.h"
#include "platform/DebugOutput.h"

namespace {

std::atomic<int> g_liveTasks{0};

// A download task that counts how many of its kind are alive.
class CountedTask : public DownloadFileTask {
public:
    CountedTask(std::string url, std::string kind, int32_t id)
        : DownloadFileTask(std::move(url), "/nonexistent/never-written", std::move(kind), id) { ++g_liveTasks; }
    ~CountedTask() override { --g_liveTasks; }
};

constexpr char kNotAFile[] = "https://example.com";

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        CAppData::GetInstance().Reset();
        g_liveTasks = 0;
        engine = std::make_unique<CDownloadModule>();
        engine->SetFailureReporter([this](const std::string& name) { failures.Add(name); });
    }
    void TearDown() override {
        engine.reset();
        CAppData::GetInstance().Reset();
    }
    // Runs a task whose address fails the test, so only its kind's flag rule acts.
    void RunKind(const std::string& kind) {
        DownloadFileTask task(kNotAFile, "unused", kind, 0);
        engine->run_task(&task);
    }
    // The events one progress call raises.
    std::vector<int> ProgressEvents(int64_t total, int64_t now) {
        events.progress.clear();
        EXPECT_EQ(engine->on_download_progress(total, now), 0);
        events.Pump();
        return events.progress;
    }

    EngineEvents events;
    FailureLog failures;
    std::unique_ptr<CDownloadModule> engine;
};

TEST(IsFileUrlTest, AddressTable) {
    struct Row {
        const char* url;
        bool pass;
    } rows[] = {
        {"https://cdn.example.org/packages/a.zip", true},
        {"https://cdn.example.org/icons/b.PNG", true},
        {"https://cdn.example.org/x/archive.tar.gz", true},
        {"https://cdn.example.org/x/FILE.COM", true},  // case-sensitive: only "com" fails
        {"https://cdn.example.org/x/a.", true},        // empty extension is not a refused one
        {"https://cdn.example.org/x/readme", false},   // last segment without "."
        {"https://cdn.example.org/", false},
        {"https://www.example.com", false},
        {"https://mirror.example.cn", false},
        {"https://host.example.net", false},
        {"https://example.org/dl/x.com", false},
        {"no-slash.zip", false},
        {"", false},
        {"https://example.org/a.b/file", false},        // the dot sits in an earlier segment
    };
    for (const Row& row : rows) EXPECT_EQ(IsFileUrl(row.url), row.pass) << row.url;
}

TEST_F(Engine, ProgressPercentagesFollowTheRules) {
    RunKind("2");
    struct Row {
        int64_t total, now;
        std::vector<int> expected;
    } rows[] = {
        {0, 0, {0}},          // size not yet known
        {0, 512, {0}},
        {200, 0, {0}},
        {100, 100, {100}},
        {100, 47, {47}},
        {3, 1, {34}},         // raised to the next whole number
        {1000000, 1, {1}},    // any started download shows at least 1
        {100, 101, {}},       // above 100: no event
        {1, INT64_MAX, {}},   // far beyond 32 bits: still no event
        {100, -1, {}},        // negative: no event
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProgressEvents(row.total, row.now), row.expected) << row.total << "/" << row.now;
}

TEST_F(Engine, ProgressFlagFollowsKindAndOtherKindsInheritIt) {
    EXPECT_TRUE(ProgressEvents(100, 50).empty()) << "the flag starts off";
    struct Row {
        const char* kind;
        bool notifies;
    } rows[] = {
        {"2", true}, {"3", true}, {"", true}, {"1", false}, {"x", false}, {"22", false}, {"2", true}, {"1 ", true},
    };
    for (const Row& row : rows) {
        RunKind(row.kind);
        EXPECT_EQ(!ProgressEvents(100, 50).empty(), row.notifies) << "kind \"" << row.kind << "\"";
    }
}

TEST_F(Engine, FailedAddressTestReportsKnownPackagesOnlyAndLogsNothing) {
    PutPackage(5, "pkgA");
    platform::DebugOutputCapture capture;
    DownloadFileTask package(kNotAFile, "unused", "2", 5);
    DownloadFileTask pictureOfPackage(kNotAFile, "unused", "1", 5);  // a picture says nothing of the package
    DownloadFileTask unknown(kNotAFile, "unused", "2", 6);
    engine->run_task(&package);
    engine->run_task(&pictureOfPackage);
    engine->run_task(&unknown);
    events.Pump();
    EXPECT_EQ(failures.Names(), (std::vector<std::string>{"pkgA"}));
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_TRUE(events.successes.empty());
    EXPECT_EQ(events.failures.size(), 3u) << "whoever waits hears of each";
}

TEST_F(Engine, QueueRefusesBeyondTenThousandUntilTheWorkerTakesOne) {
    for (size_t i = 0; i < CDownloadModule::kMaxWaitingTasks; ++i) engine->add_task(new CountedTask(kNotAFile, "1", 1));
    EXPECT_EQ(engine->task_count(), 10000u);
    {
        platform::DebugOutputCapture capture;
        engine->add_task(new CountedTask(kNotAFile, "1", 1));
        EXPECT_EQ(capture.Lines(), std::vector<std::string>{"task query size >= 10000"});
    }
    EXPECT_EQ(engine->task_count(), 10000u);
    EXPECT_EQ(g_liveTasks, 10000) << "a refused task is released at once";

    engine->start();
    ASSERT_TRUE(events.PumpUntil([&] { return engine->task_count() < 10000; }));
    platform::DebugOutputCapture capture;
    engine->add_task(new CountedTask(kNotAFile, "1", 1));
    EXPECT_FALSE(capture.Contains("task query size"));

    // Shutting down with thousands still waiting releases every one of them.
    engine.reset();
    EXPECT_EQ(g_liveTasks, 0);
}

TEST_F(Engine, TasksOfOtherTypesAreDroppedUnrun) {
    EXPECT_TRUE(engine->is_idle());
    auto* other = new CountedTask(kNotAFile, "2", 9);
    other->m_nType = TASK_NONE;
    PutPackage(9, "would-be-reported-if-run");
    engine->add_task(other);
    EXPECT_FALSE(engine->is_idle()) << "a waiting task";
    engine->start();
    ASSERT_TRUE(events.PumpUntil([&] { return engine->is_idle(); }));
    EXPECT_EQ(g_liveTasks, 0);
    EXPECT_TRUE(failures.Names().empty());
}

TEST_F(Engine, StartIsIdempotentAndStopWithoutStartIsHarmless) {
    CDownloadModule idle;
    idle.stop();
    EXPECT_FALSE(idle.IsRunning());
    engine->start();
    engine->start();
    EXPECT_TRUE(engine->IsRunning());
    engine->stop();
    EXPECT_FALSE(engine->IsRunning());
}

}  // namespace
