// The engine against a loopback HTTPS server: real transfers, real files.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "EngineFixture.h"
#include "catalogue/HttpsFixture.h"
#include "download/CDownloadModule.h"
#include "platform/DebugOutput.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

std::atomic<int> g_liveTasks{0};

class CountedTask : public DownloadFileTask {
public:
    CountedTask(std::string url, std::string path, std::string kind, int32_t id)
        : DownloadFileTask(std::move(url), std::move(path), std::move(kind), id) { ++g_liveTasks; }
    ~CountedTask() override { --g_liveTasks; }
};

// Tasks run side by side, so their events come in any order.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Payload(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + seed);
    return bytes;
}

class EngineDownload : public HttpsFixture {
protected:
    void SetUp() override {
        HttpsFixture::SetUp();
        CAppData::GetInstance().Reset();
        g_liveTasks = 0;
        engine = std::make_unique<CDownloadModule>();
        engine->SetFailureReporter([this](const std::string& name) { failures.Add(name); });
    }
    void TearDown() override {
        engine.reset();
        CAppData::GetInstance().Reset();
        HttpsFixture::TearDown();
    }
    void Serve(const std::string& path, const std::string& bytes) {
        server->server().Get(path, [bytes](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes, "application/zip");
        });
    }
    // An endless answer that trickles out until the client goes away.
    void ServeForever(const std::string& path) {
        server->server().Get(path, [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/zip", [this](size_t, httplib::DataSink& sink) {
                ++trickles;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return sink.write("0123456789abcdef", 16);
            });
        });
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    TempDir dir;
    EngineEvents events;
    FailureLog failures;
    std::atomic<int> trickles{0};
    std::unique_ptr<CDownloadModule> engine;
};

TEST_F(EngineDownload, OnOneLanePackagesAndPicturesArriveInOrderWithProgressForPackagesOnly) {
    std::string big = Payload(2 * 1024 * 1024, 1), icon = Payload(3000, 2), second = Payload(100000, 3);
    Serve("/p/big.zip", big);
    Serve("/i/icon.png", icon);
    Serve("/p/second.zip", second);
    ASSERT_TRUE(server->Start());
    engine->SetDownloadsPerHost(1);
    engine->start();
    engine->add_task(new DownloadFileTask(Url("/p/big.zip"), Path("big.zip"), "2", 11));
    engine->add_task(new DownloadFileTask(Url("/i/icon.png"), Path("icon.png"), "1", 12));
    engine->add_task(new DownloadFileTask(Url("/p/second.zip"), Path("second.zip"), "2", 13));

    ASSERT_TRUE(events.PumpUntil([&] { return events.successes.size() == 3; }));
    EXPECT_EQ(events.successes, (std::vector<std::string>{"2:11", "1:12", "2:13"}));
    // The picture between the packages raises no progress, right after a package did.
    auto& seq = events.sequence;
    auto firstDone = std::find(seq.begin(), seq.end(), "2:11");
    auto iconDone = std::find(seq.begin(), seq.end(), "1:12");
    ASSERT_TRUE(firstDone != seq.end() && iconDone != seq.end());
    EXPECT_NE(firstDone, seq.begin()) << "the first package raised progress";
    EXPECT_EQ(iconDone - firstDone, 1);
    EXPECT_GT(std::count(iconDone, seq.end(), "p"), 0) << "the second package raised progress";
    EXPECT_EQ(ReadFile(dir / "big.zip"), big);
    EXPECT_EQ(ReadFile(dir / "icon.png"), icon);
    EXPECT_EQ(ReadFile(dir / "second.zip"), second);

    ASSERT_FALSE(events.progress.empty());
    EXPECT_EQ(events.progress.back(), 100);
    for (int p : events.progress) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
    EXPECT_TRUE(failures.Names().empty());
}

TEST_F(EngineDownload, PackagesOfOneHostRunSideBySideUpToTheWidthEachTellingItsOwnProgress) {
    std::atomic<int> inFlight{0}, mostInFlight{0};
    const std::string body = Payload(256 * 1024, 7);
    server->server().Get(R"(/p/slow(\d+)\.zip)", [&, body](const httplib::Request&, httplib::Response& res) {
        const int now = ++inFlight;
        for (int seen = mostInFlight; now > seen && !mostInFlight.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        --inFlight;
        res.set_content(body, "application/zip");
    });
    ASSERT_TRUE(server->Start());
    struct Row {
        int width;
        int tasks;
        int expectedMost;
    } rows[] = {{3, 6, 3}, {1, 3, 1}, {4, 2, 2}};
    int32_t id = 100;
    for (const Row& row : rows) {
        engine = std::make_unique<CDownloadModule>();
        engine->SetDownloadsPerHost(row.width);
        events.successes.clear();
        events.progressIds.clear();
        mostInFlight = 0;
        std::set<int32_t> ids;
        engine->start();
        for (int i = 0; i < row.tasks; ++i, ++id) {
            ids.insert(id);
            engine->add_task(new DownloadFileTask(Url("/p/slow" + std::to_string(id) + ".zip"),
                                                  Path("slow" + std::to_string(id) + ".zip"), "2", id));
        }
        ASSERT_TRUE(events.PumpUntil([&] { return events.successes.size() == static_cast<size_t>(row.tasks); }))
            << "width " << row.width;
        EXPECT_EQ(mostInFlight, row.expectedMost) << "width " << row.width;
        EXPECT_EQ(std::set<int32_t>(events.progressIds.begin(), events.progressIds.end()), ids)
            << "every package's progress names it";
        for (int32_t done : ids) EXPECT_EQ(ReadFile(dir / ("slow" + std::to_string(done) + ".zip")), body);
    }
}

// On a host that takes a while to answer, a lane's next request goes out while
// the body before it is still coming, so that its answer's wait overlaps the
// transfer; a host never heard from gets no such head start.
TEST_F(EngineDownload, TheNextRequestGoesOutWhileTheLastBodyIsEnding) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kAnswerWait = std::chrono::milliseconds(200);
    constexpr int kPieces = 8;
    std::mutex lock;
    std::map<std::string, Clock::time_point> arrived, bodyEnded;
    const std::string piece = Payload(16 * 1024, 3);
    server->server().Get(R"(/p/paced(\d+)\.zip)", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> guard(lock);
            arrived[req.path] = Clock::now();
        }
        std::this_thread::sleep_for(kAnswerWait);
        const std::string path = req.path;
        res.set_content_provider(piece.size() * kPieces, "application/zip",
                                 [&, path](size_t offset, size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(40));
                                     sink.write(piece.data(), piece.size());
                                     if (offset + piece.size() >= piece.size() * kPieces) {
                                         std::lock_guard<std::mutex> guard(lock);
                                         bodyEnded[path] = Clock::now();
                                     }
                                     return true;
                                 });
    });
    ASSERT_TRUE(server->Start());
    engine->SetDownloadsPerHost(1);
    engine->start();
    for (int32_t id = 300; id < 303; ++id)
        engine->add_task(new DownloadFileTask(Url("/p/paced" + std::to_string(id) + ".zip"),
                                              Path("paced" + std::to_string(id) + ".zip"), "2", id));
    ASSERT_TRUE(events.PumpUntil([&] { return events.successes.size() == 3; }, 30));
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(arrived.size(), 3u);
    EXPECT_GE(arrived["/p/paced301.zip"], bodyEnded["/p/paced300.zip"])
        << "the first answer tells how long the host takes; until then requests wait their turn";
    EXPECT_LT(arrived["/p/paced302.zip"], bodyEnded["/p/paced301.zip"]) << "the request went ahead of the body's end";
    EXPECT_GE(arrived["/p/paced302.zip"], arrived["/p/paced301.zip"] + kAnswerWait) << "but not before the body came";
    for (int32_t id = 300; id < 303; ++id) {
        std::string expected;
        for (int i = 0; i < kPieces; ++i) expected += piece;
        EXPECT_EQ(ReadFile(dir / ("paced" + std::to_string(id) + ".zip")), expected);
    }
}

TEST_F(EngineDownload, AnErrorStatusIsAFailedDownloadAndLeavesNoFile) {
    for (int status : {404, 500}) {
        server->server().Get("/p/" + std::to_string(status) + ".zip", [status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content("error page", "text/plain");
        });
    }
    Serve("/i/good.png", "picture");
    ASSERT_TRUE(server->Start());
    PutPackage(4, "pkgGone");
    PutPackage(5, "pkgBroken");
    std::filesystem::create_directory(dir / "old");
    std::ofstream(dir / "old" / "icon.png") << "earlier picture";
    engine->start();
    engine->add_task(new DownloadFileTask(Url("/p/404.zip"), Path("gone.zip"), "2", 4));
    engine->add_task(new DownloadFileTask(Url("/p/500.zip"), Path("old/icon.png"), "1", 5));
    engine->add_task(new DownloadFileTask(Url("/i/good.png"), Path("good.png"), "1", 6));
    ASSERT_TRUE(events.PumpUntil([&] { return events.successes.size() + events.failures.size() == 3; }));
    EXPECT_EQ(Sorted(events.failures),
              Sorted({"2:4:the service answered HTTP status 404", "1:5:the service answered HTTP status 500"}));
    EXPECT_EQ(events.successes, std::vector<std::string>{"1:6"});
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.zip")) << "an error page never becomes the archive";
    EXPECT_EQ(ReadFile(dir / "old" / "icon.png"), "earlier picture") << "nor a cached picture";
    EXPECT_EQ(failures.Names(), std::vector<std::string>{"pkgGone"}) << "only packages are reported";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(EngineDownload, OnlyHttpsIsSpokenAndEveryOtherAddressIsNamed) {
    server->server().Get("/p/elsewhere.zip", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://127.0.0.1:1/p/plain.zip");
    });
    ASSERT_TRUE(server->Start());
    std::ofstream(dir / "local.zip") << "a local file";
    const std::string addresses[] = {"http://127.0.0.1:1/p/plain.zip", "file://" + Path("local.zip"),
                                     "ftp://127.0.0.1/p/a.zip", Url("/p/elsewhere.zip")};
    engine->start();
    int32_t id = 50;
    for (const std::string& url : addresses) {
        engine->add_task(new DownloadFileTask(url, Path(std::to_string(id) + ".zip"), "2", id));
        ++id;
    }
    ASSERT_TRUE(events.PumpUntil([&] { return events.failures.size() == 4; }));
    EXPECT_TRUE(events.successes.empty());
    // Side by side, the failures come in any order; each names its own task.
    std::sort(events.failures.begin(), events.failures.end());
    EXPECT_EQ(events.failures[0], "2:50:http:// addresses are refused; use https:// (" + addresses[0] + ")");
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(events.failures[i], "2:" + std::to_string(50 + i) + ":" + addresses[i] + " is not an https:// address");
    EXPECT_EQ(events.failures[3], "2:53:a redirect from " + server->origin() +
                                      " to the http:// address http://127.0.0.1:1/p/plain.zip was refused (only https:// is followed)")
        << "a redirect away from HTTPS is named";
    for (int i = 50; i < 54; ++i) EXPECT_FALSE(std::filesystem::exists(dir / (std::to_string(i) + ".zip")));
}

TEST_F(EngineDownload, FailedTransferReportsThePackageAndLogsTheAddress) {
    ASSERT_TRUE(server->Start());
    PutPackage(21, "pkgBroken");
    std::string deadUrl = "https://127.0.0.1:1/p/dead.zip";  // nothing listens on port 1
    platform::DebugOutputCapture capture;
    engine->start();
    engine->add_task(new DownloadFileTask(deadUrl, Path("dead.zip"), "2", 21));
    engine->add_task(new DownloadFileTask(deadUrl, Path("dead.png"), "1", 22));  // not in the map
    auto* last = new CountedTask(deadUrl, Path("x.zip"), "2", 23);
    engine->add_task(last);
    // Side by side, the counted task may end before the others are heard of.
    ASSERT_TRUE(events.PumpUntil([&] { return g_liveTasks == 0 && events.failures.size() >= 3; }));
    EXPECT_EQ(failures.Names(), std::vector<std::string>{"pkgBroken"});
    EXPECT_TRUE(events.successes.empty());
    EXPECT_EQ(events.failures.size(), 3u) << "every failed task is heard of";
    // The tasks run side by side, so their lines may interleave: each one
    // still names its address and its failure.
    std::vector<std::string> lines = capture.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "下载Url");
    auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    EXPECT_EQ(count("下载Url"), 3) << ::testing::PrintToString(lines);
    EXPECT_EQ(count(deadUrl), 3) << ::testing::PrintToString(lines);
    EXPECT_EQ(count("下载失败！！！"), 3) << ::testing::PrintToString(lines);
}

TEST_F(EngineDownload, UnwritableSavePathIsAFailedTransfer) {
    Serve("/p/ok.zip", "data");
    ASSERT_TRUE(server->Start());
    PutPackage(30, "pkgNoFolder");
    engine->start();
    engine->add_task(new CountedTask(Url("/p/ok.zip"), Path("no/such/folder/ok.zip"), "2", 30));
    ASSERT_TRUE(events.PumpUntil([&] { return g_liveTasks == 0 && !failures.Names().empty(); }));
    EXPECT_EQ(failures.Names(), std::vector<std::string>{"pkgNoFolder"});
    EXPECT_TRUE(events.successes.empty());
}

TEST_F(EngineDownload, AFileOverItsLimitFailsOnceNamingTheLimitAndLeavesNoFile) {
    platform::Settings settings = platform::Settings::Get();
    settings.max_answer_mb = "1";   // pictures
    settings.max_package_mb = "2";  // packages
    platform::Settings::Set(settings);
    const std::string midSize = Payload(1536 * 1024, 4);
    Serve("/p/mid.zip", midSize);
    Serve("/i/mid.png", midSize);
    std::atomic<int> bigRequests{0};
    const std::string big = Payload(3 * 1024 * 1024, 5);
    server->server().Get("/p/big.zip", [&bigRequests, big](const httplib::Request&, httplib::Response& res) {
        ++bigRequests;
        res.set_content(big, "application/zip");
    });
    ASSERT_TRUE(server->Start());
    PutPackage(60, "pkgBig");
    // The address carries a password, which no line may show.
    const std::string secretUrl = "https://user:secret@localhost:" + std::to_string(server->port()) + "/p/big.zip";
    platform::DebugOutputCapture capture;
    engine->start();
    engine->add_task(new DownloadFileTask(secretUrl, Path("big.zip"), "2", 60));
    engine->add_task(new DownloadFileTask(Url("/i/mid.png"), Path("mid.png"), "1", 61));
    engine->add_task(new DownloadFileTask(Url("/p/mid.zip"), Path("mid.zip"), "2", 62));
    ASSERT_TRUE(events.PumpUntil([&] { return events.successes.size() + events.failures.size() == 3; }));
    EXPECT_EQ(Sorted(events.failures), Sorted({"2:60:the package is larger than 2 MB (max_package_mb)",
                                               "1:61:the answer is larger than 1 MB (max_answer_mb)"}));
    EXPECT_EQ(events.successes, std::vector<std::string>{"2:62"}) << "the same size passes as a package";
    EXPECT_EQ(bigRequests, 1) << "a retry would fetch the same bytes";
    EXPECT_EQ(failures.Names(), std::vector<std::string>{"pkgBig"});
    EXPECT_FALSE(std::filesystem::exists(dir / "big.zip"));
    EXPECT_FALSE(std::filesystem::exists(dir / "mid.png"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "https://***@localhost:" + std::to_string(server->port()) + "/p/big.zip"),
              lines.end());
    for (const std::string& line : lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(EngineDownload, ShutdownAbortsTheTransferInFlightAndReleasesWaitingTasks) {
    ServeForever("/p/endless.zip");
    Serve("/p/later.zip", "later");
    ASSERT_TRUE(server->Start());
    PutPackage(40, "pkgEndless");
    // One lane for the host: the endless download holds it, so the others wait.
    engine->SetDownloadsPerHost(1);
    engine->start();
    engine->add_task(new CountedTask(Url("/p/endless.zip"), Path("endless.zip"), "2", 40));
    ASSERT_TRUE(events.PumpUntil([&] { return trickles > 3; }));
    for (int id = 41; id <= 43; ++id)
        engine->add_task(new CountedTask(Url("/p/later.zip"), Path("later" + std::to_string(id)), "2", id));
    EXPECT_EQ(engine->task_count(), 3u);

    engine.reset();  // must return without killing anything
    EXPECT_EQ(g_liveTasks, 0);
    events.Pump();
    EXPECT_TRUE(events.successes.empty());
    EXPECT_TRUE(failures.Names().empty()) << "our own abort is not a failed download";
    EXPECT_FALSE(std::filesystem::exists(dir / "later41"));
}

}  // namespace
