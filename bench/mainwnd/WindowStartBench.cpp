// The window's start-up and page change against curl, on a catalogue of 10,000
// tools served by the stand-in service on loopback.
//
// Start-up: from process start to the first page's tiles built, window
// offscreen, in a fresh folder (so the 8 icons are fetched), against one curl
// process making the same five catalogue requests and eight picture requests
// over one connection. Page change: a tag tab click to its tiles built,
// against one curl process fetching the same page. Prints medians, ratios and
// the window's peak RSS.
//
//   window_start_bench [--tools N] [--rounds N] [--page-changes N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "service/demo/DemoCatalogue.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

#include "BenchSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string Quote(const std::string& text) { return bench::ShellQuote(text); }

struct Options {
    int tools = 10000;
    int rounds = 5;
    int pageChanges = 20;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (value <= 0) return false;
        if (flag == "--tools") options.tools = value;
        else if (flag == "--rounds") options.rounds = value;
        else if (flag == "--page-changes") options.pageChanges = value;
        else return false;
    }
    return argc % 2 == 1;
}

std::string Environment(const service::testing::RunningService& svc, const fs::path& dir) {
    const platform::Settings s = svc.Settings();
    return "QT_QPA_PLATFORM=offscreen KZ_BENCH_DIR=" + Quote(dir.string()) +
           " KZDNFBOX_CATALOGUE_URL=" + Quote(s.catalogue_url) + " KZDNFBOX_GAMEPATH_URL=" + Quote(s.gamepath_url) +
           " KZDNFBOX_REPORT_HOST=" + Quote(s.report_host) + " KZDNFBOX_SIGNING_KEY=" + Quote(s.signing_key) +
           " KZDNFBOX_CA_FILE=" + Quote(s.ca_file) + " KZDNFBOX_CODEPAGE=UTF-8" +
           " KZDNFBOX_REGISTRY_FILE=" + Quote((dir / "registry.reg").string()) +
           " KZDNFBOX_WINEPREFIX=" + Quote((dir / "wine").string()) + " KZDNFBOX_GAME_DIR=" + Quote((dir / "game").string());
}

struct ProbeResult {
    double wallMs = -1;        // process start to the first page line, seen from here
    long peakRssKb = -1;
    double pageChangeMs = -1;  // median, when asked
};

ProbeResult RunProbe(const std::string& probe, const std::string& environment, int pageChanges) {
    ProbeResult result;
    std::string command = environment + " " + Quote(probe);
    if (pageChanges > 0) command += " --page-changes " + std::to_string(pageChanges);
    command += " 2>/dev/null";
    const auto start = Clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        long long ms = 0;
        long rss = 0;
        double change = 0;
        if (std::sscanf(line, "first-page-ms %lld peak-rss-kb %ld", &ms, &rss) == 2) {
            result.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            result.peakRssKb = rss;
        } else if (std::sscanf(line, "page-change-ms %lf", &change) == 1) {
            result.pageChangeMs = change;
        }
    }
    pclose(pipe);
    return result;
}

// One curl process, the requests in order, all over one connection.
double CurlMs(const std::string& config, const fs::path& caFile) {
    const std::string command = "curl -sS --fail --cacert " + Quote(caFile.string()) + " -K " + Quote(config);
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        return -1;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each group after "next" starts with fresh options, so each names the CA again.
void AddPost(std::string& config, const std::string& url, const std::string& form, const fs::path& caFile) {
    if (!config.empty()) config += "next\n";
    config += "cacert = \"" + caFile.string() + "\"\nurl = \"" + url + "\"\ndata = \"" + form +
              "\"\noutput = \"/dev/null\"\n";
}

void AddGet(std::string& config, const std::string& url, const fs::path& caFile) {
    config += "next\ncacert = \"" + caFile.string() + "\"\nurl = \"" + url + "\"\noutput = \"/dev/null\"\n";
}

std::string WriteConfig(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    return file.string();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: window_start_bench [--tools N] [--rounds N] [--page-changes N]\n");
        return 2;
    }
    const fs::path probe = fs::canonical("/proc/self/exe").parent_path() / "window_start_probe";
    service::testing::RunningServiceOptions serviceOptions;
    serviceOptions.toolCount = options.tools;
    service::testing::RunningService svc(serviceOptions);
    if (!svc.Start()) {
        std::fprintf(stderr, "service: %s\n", svc.error().c_str());
        return 1;
    }
    const std::string base = svc.Settings().catalogue_url;
    testsupport::TempDir work;

    // The same requests the window makes, built by the same code.
    CAppData::GetInstance().m_nGameId = service::kDemoGameId;
    const fs::path ca = svc.caFile();
    std::string startConfig;
    AddPost(startConfig, base + "/front/gameInfo/list", CDownloadModule::GameInfoRequest().form, ca);
    AddPost(startConfig, base + "/front/tag/list", CDownloadModule::TagsRequest("1").form, ca);
    AddPost(startConfig, base + "/front/tag/list", CDownloadModule::TagsRequest("2").form, ca);
    AddPost(startConfig, base + "/front/toolInfo/list", CDownloadModule::AllToolsRequest().form, ca);
    AddPost(startConfig, base + "/front/toolInfo/list", CDownloadModule::ToolPageRequest(1, "", "").form, ca);
    for (size_t i = 0; i < 8 && i < svc.catalogue().tools.size(); ++i)
        AddGet(startConfig, base + svc.catalogue().tools[i].toolIconUrl, ca);
    const std::string startCurl = WriteConfig(work.path() / "start.curl", startConfig);
    std::string pageConfig;
    AddPost(pageConfig, base + "/front/toolInfo/list", CDownloadModule::ToolPageRequest(1, "46", "").form, ca);
    const std::string pageCurl = WriteConfig(work.path() / "page.curl", pageConfig);

    std::vector<double> windowMs, curlMs, rssKb, changeMs, curlPageMs;
    for (int round = 0; round < options.rounds; ++round) {
        const fs::path dir = work.path() / ("round" + std::to_string(round));
        fs::create_directories(dir / "game");
        ProbeResult r = RunProbe(probe.string(), Environment(svc, dir), round == 0 ? options.pageChanges : 0);
        if (r.wallMs < 0) {
            std::fprintf(stderr, "the window did not show its first page\n");
            return 1;
        }
        windowMs.push_back(r.wallMs);
        rssKb.push_back(static_cast<double>(r.peakRssKb));
        if (r.pageChangeMs >= 0) changeMs.push_back(r.pageChangeMs);
        curlMs.push_back(CurlMs(startCurl, svc.caFile()));
    }
    for (int i = 0; i < options.pageChanges; ++i) curlPageMs.push_back(CurlMs(pageCurl, svc.caFile()));

    const double window = bench::Median(windowMs), curl = bench::Median(curlMs);
    std::printf("catalogue of %d tools, %d rounds\n", options.tools, options.rounds);
    std::printf("start-up to first page: window %.1f ms, curl %.1f ms, ratio window / curl %.2fx\n", window, curl,
                window / curl);
    std::printf("window peak RSS: %.1f MB (largest of the rounds)\n",
                *std::max_element(rssKb.begin(), rssKb.end()) / 1024.0);
    if (!changeMs.empty()) {
        const double change = bench::Median(changeMs), curlPage = bench::Median(curlPageMs);
        std::printf("page change (tab click to tiles): window %.1f ms, curl %.1f ms, ratio window / curl %.2fx\n",
                    change, curlPage, change / curlPage);
    }
    return 0;
}
