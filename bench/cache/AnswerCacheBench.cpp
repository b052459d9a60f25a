// The answer cache's cost for the whole catalogue of 10,000 tools (about 3 MB),
// the largest answer it keeps: Store on a thread of its own, as the catalogue
// worker that received the answer does. Each round starts a new database
// after the game list answer (as a first start does), then stores the whole
// catalogue (first write), stores it again (a later start's refresh) and
// reads it back (what a start from the cache reads). Prints the medians.
//
//   answer_cache_bench [--tools N] [--rounds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cache/CAnswerCache.h"
#include "download/CDownloadModule.h"
#include "service/CatalogueAnswers.h"
#include "service/demo/DemoCatalogue.h"
#include "service/testing/RunningService.h"
#include "state/CAppData.h"
#include "support/TempDir.h"

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kBoundBytes = 256ull << 20;  // the default cache_mb

struct Round {
    double firstMs = -1, replaceMs = -1, findMs = -1;
};

double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

Round MeasureOnWorker(const std::filesystem::path& file, const CatalogueRequest& games, const std::string& gamesBody,
                      const CatalogueRequest& whole, const std::string& wholeBody) {
    Round r;
    std::thread worker([&] {
        CAnswerCache cache(file, kBoundBytes);
        if (!cache.Store("https://localhost:9443", games.path, games.form, gamesBody)) return;
        auto start = Clock::now();
        if (!cache.Store("https://localhost:9443", whole.path, whole.form, wholeBody)) return;
        r.firstMs = Since(start);
        start = Clock::now();
        if (!cache.Store("https://localhost:9443", whole.path, whole.form, wholeBody)) return;
        r.replaceMs = Since(start);
        start = Clock::now();
        auto found = cache.Find("https://localhost:9443", whole.path, whole.form);
        if (found && found->body == wholeBody) r.findMs = Since(start);
    });
    worker.join();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int tools = 10000, rounds = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (value <= 0 || (flag != "--tools" && flag != "--rounds")) {
            std::fprintf(stderr, "usage: answer_cache_bench [--tools N] [--rounds N]\n");
            return 2;
        }
        (flag == "--tools" ? tools : rounds) = value;
    }
    service::testing::RunningServiceOptions options;
    options.toolCount = tools;
    service::testing::RunningService svc(options);
    if (!svc.Start()) {
        std::fprintf(stderr, "service: %s\n", svc.error().c_str());
        return 1;
    }
    // The service's own answers to the window's own requests.
    CAppData::GetInstance().m_nGameId = service::kDemoGameId;
    const service::CatalogueAnswers answers(svc.catalogue(), svc.catalogueUrl());
    const CatalogueRequest games = CDownloadModule::GameInfoRequest();
    const CatalogueRequest whole = CDownloadModule::AllToolsRequest();
    const std::string gamesBody = answers.Respond(games.path, games.form).body;
    const std::string wholeBody = answers.Respond(whole.path, whole.form).body;

    testsupport::TempDir work;
    std::vector<double> first, replace, find;
    for (int round = 0; round < rounds; ++round) {
        const auto file = work.path() / std::to_string(round) / "kzdnfbox" / "answers.sqlite";
        const Round r = MeasureOnWorker(file, games, gamesBody, whole, wholeBody);
        if (r.firstMs < 0 || r.replaceMs < 0 || r.findMs < 0) {
            std::fprintf(stderr, "the cache did not keep the answer\n");
            return 1;
        }
        first.push_back(r.firstMs);
        replace.push_back(r.replaceMs);
        find.push_back(r.findMs);
    }
    std::printf("whole catalogue of %d tools, %.2f MB, %d rounds, medians\n", tools, wholeBody.size() / 1048576.0,
                rounds);
    std::printf("store into a new cache: %.1f ms\nstore again (replace): %.1f ms\nread back: %.1f ms\n",
                bench::Median(first), bench::Median(replace), bench::Median(find));
    return 0;
}
