// What the window holds while a player browses: a catalogue of 10,000 tools,
// each with a 96x96 icon of its own, on the stand-in service (loopback); the
// window offscreen turns N pages forward from a fresh folder, as the page bar
// does. Prints the window's RSS after start-up and along the turns (the growth
// in all and between the middle and the end), the median page turn to the
// icons on screen against one curl process fetching the same work (a page's
// answer and its eight icons over one connection), the answer cache's
// write-ahead log and database at the end, and the icon folder.
//
//   window_browse_bench [--tools N] [--turns N] [--icon-size PX]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "download/CDownloadModule.h"
#include "service/demo/DemoCatalogue.h"
#include "service/testing/RunningService.h"
#include "state/CAppData.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string Quote(const std::string& text) { return bench::ShellQuote(text); }

struct Options {
    int tools = 10000;
    int turns = 500;
    int iconSize = 96;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (value <= 0) return false;
        if (flag == "--tools") options.tools = value;
        else if (flag == "--turns") options.turns = value;
        else if (flag == "--icon-size") options.iconSize = value;
        else return false;
    }
    return argc % 2 == 1;
}

std::string Environment(const platform::Settings& s, const fs::path& dir) {
    return "QT_QPA_PLATFORM=offscreen KZ_BENCH_DIR=" + Quote(dir.string()) +
           " XDG_CACHE_HOME=" + Quote((dir / "cache").string()) + " XDG_STATE_HOME=" + Quote((dir / "state").string()) +
           " KZDNFBOX_CATALOGUE_URL=" + Quote(s.catalogue_url) + " KZDNFBOX_GAMEPATH_URL=" + Quote(s.gamepath_url) +
           " KZDNFBOX_REPORT_HOST=" + Quote(s.report_host) + " KZDNFBOX_SIGNING_KEY=" + Quote(s.signing_key) +
           " KZDNFBOX_CA_FILE=" + Quote(s.ca_file) + " KZDNFBOX_CODEPAGE=UTF-8" +
           " KZDNFBOX_REGISTRY_FILE=" + Quote((dir / "registry.reg").string()) +
           " KZDNFBOX_WINEPREFIX=" + Quote((dir / "wine").string()) + " KZDNFBOX_GAME_DIR=" + Quote((dir / "game").string());
}

struct BrowseResult {
    std::map<int, long> rssKb;  // by turn
    double turnMs = -1;
    long long walBytes = -1, dbBytes = -1;
    bool failed = false;
};

BrowseResult RunProbe(const std::string& probe, const std::string& environment, int turns) {
    BrowseResult result;
    const std::string command =
        environment + " KZ_BENCH_LIMIT_MS=60000 " + Quote(probe) + " --page-turns " + std::to_string(turns) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        int turn = 0;
        long kb = 0;
        double ms = 0;
        long long wal = 0, db = 0;
        if (std::sscanf(line, "rss-kb %d %ld", &turn, &kb) == 2) result.rssKb[turn] = kb;
        else if (std::sscanf(line, "turn-ms %lf", &ms) == 1) result.turnMs = ms;
        else if (std::sscanf(line, "wal-bytes %lld db-bytes %lld", &wal, &db) == 2) result.walBytes = wal, result.dbBytes = db;
        else if (std::string(line).rfind("turn none", 0) == 0) result.failed = true;
    }
    pclose(pipe);
    return result;
}

// Each "next" group starts with fresh options, so each names the CA again.
void AddRequest(std::string& config, const std::string& url, const std::string* form, const fs::path& caFile) {
    if (!config.empty()) config += "next\n";
    config += "cacert = \"" + caFile.string() + "\"\nurl = \"" + url + "\"\n";
    if (form) config += "data = \"" + *form + "\"\n";
    config += "output = \"/dev/null\"\n";
}

// One page turn's work for curl: the page's answer, then its icons.
std::string PageConfig(const service::testing::RunningService& svc, int page) {
    const std::string base = svc.Settings().catalogue_url;
    const std::string form = CDownloadModule::ToolPageRequest(service::kDemoGameId, page, "", "").form;
    std::string config;
    AddRequest(config, base + "/front/toolInfo/list", &form, svc.caFile());
    const auto& tools = svc.catalogue().tools;
    for (size_t k = 0; k < 8; ++k) {
        const size_t index = (static_cast<size_t>(page - 1) * 8 + k) % tools.size();
        AddRequest(config, base + tools[index].toolIconUrl, nullptr, svc.caFile());
    }
    return config;
}

double CurlMs(const fs::path& config, const fs::path& caFile) {
    const std::string command = "curl -sS --fail --cacert " + Quote(caFile.string()) + " -K " + Quote(config.string());
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct FolderFigures {
    long files = 0;
    std::uintmax_t bytes = 0;
};

FolderFigures IconFolder(const fs::path& dir) {
    FolderFigures figures;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().parent_path().filename() != "icon") continue;
        ++figures.files;
        figures.bytes += it->file_size(ec);
    }
    return figures;
}

double Mb(long kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: window_browse_bench [--tools N] [--turns N] [--icon-size PX]\n");
        return 2;
    }
    const fs::path probe = fs::canonical("/proc/self/exe").parent_path() / "window_start_probe";
    testsupport::TempDir work;
    service::testing::RunningServiceOptions serviceOptions;
    serviceOptions.toolCount = options.tools;
    serviceOptions.ownIconSize = options.iconSize;
    service::testing::RunningService svc(serviceOptions);
    if (!svc.Start()) {
        std::fprintf(stderr, "service: %s\n", svc.error().c_str());
        return 1;
    }
    CAppData::GetInstance().m_nGameId = service::kDemoGameId;

    std::vector<double> curlMs;
    for (int page = 2; page <= 21; ++page) {
        const fs::path config = work.path() / ("page" + std::to_string(page) + ".curl");
        std::ofstream(config) << PageConfig(svc, page);
        curlMs.push_back(CurlMs(config, svc.caFile()));
    }

    const fs::path dir = work.path() / "window";
    fs::create_directories(dir / "game");
    const BrowseResult r = RunProbe(probe.string(), Environment(svc.Settings(), dir), options.turns);
    if (r.failed || r.rssKb.empty()) {
        std::printf("the window did not turn every page (%zu RSS readings)\n", r.rssKb.size());
        return 1;
    }
    const FolderFigures icons = IconFolder(dir);

    std::printf("catalogue of %d tools, an icon of %dx%d each; %d page turns on loopback\n", options.tools,
                options.iconSize, options.iconSize, options.turns);
    std::printf("RSS by turn (MB):");
    for (const auto& [turn, kb] : r.rssKb) std::printf(" %d:%.1f", turn, Mb(kb));
    std::printf("\n");
    const long start = r.rssKb.begin()->second, end = r.rssKb.rbegin()->second;
    const int middleTurn = (options.turns / 2) / 50 * 50;
    auto middle = r.rssKb.find(middleTurn);
    std::printf("RSS after start-up %.1f MB, after %d turns %.1f MB: growth %.1f MB", Mb(start), r.rssKb.rbegin()->first,
                Mb(end), Mb(end - start));
    if (middle != r.rssKb.end() && middleTurn > 0)
        std::printf(", from turn %d %.1f MB", middleTurn, Mb(end - middle->second));
    std::printf("\n");
    const double curl = bench::Median(curlMs);
    std::printf("page turn to the icons on screen: window %.1f ms, curl %.1f ms (a page and its 8 icons), ratio %.2fx\n",
                r.turnMs, curl, curl > 0 ? r.turnMs / curl : 0.0);
    std::printf("answer cache at the end: WAL %.2f MB, database %.2f MB\n", static_cast<double>(r.walBytes) / 1048576.0,
                static_cast<double>(r.dbBytes) / 1048576.0);
    std::printf("icon folder: %ld files, %.2f MB\n", icons.files, static_cast<double>(icons.bytes) / 1048576.0);
    return 0;
}
