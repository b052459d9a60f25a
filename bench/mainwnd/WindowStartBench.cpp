// The window's start-up against curl, on a catalogue of 10,000 tools served by
// the stand-in service, once on bare loopback and once through a simulated
// player's line (a round trip before each answer's first byte, bodies paced at
// the line's rate; both the window and curl go through it).
//
// Start-up: from process start to the first page's tiles shown with their
// icons and drawn, window offscreen, against one curl process making the same
// five catalogue requests and eight picture requests, in the same order, over
// one connection. Three starts:
//   cold     an empty cache folder and icon folder (the icons are fetched);
//   warm     the folders an earlier run of the window filled;
//   offline  the warm folders with the service refusing connections (no curl
//            to compare with; the time alone counts).
// Page change: a tag tab click to its tiles built, on loopback, against one
// curl process fetching the same page. Prints medians, ratios and the
// window's peak RSS.
//
//   window_start_bench [--tools N] [--rounds N] [--page-changes N] [--line RTT_MS,KBIT_S]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "service/SimulatedLine.h"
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
    service::SimulatedLine line{40, 50000};
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--line") {
            if (!service::SimulatedLine::Parse(argv[i + 1], options.line) || !options.line.active()) return false;
            continue;
        }
        int value = std::atoi(argv[i + 1]);
        if (value <= 0) return false;
        if (flag == "--tools") options.tools = value;
        else if (flag == "--rounds") options.rounds = value;
        else if (flag == "--page-changes") options.pageChanges = value;
        else return false;
    }
    return argc % 2 == 1;
}

// The window's settings and folders: its data and its answer cache under `dir`.
std::string Environment(const platform::Settings& s, const fs::path& dir) {
    return "QT_QPA_PLATFORM=offscreen KZ_BENCH_DIR=" + Quote(dir.string()) +
           " XDG_CACHE_HOME=" + Quote((dir / "cache").string()) +
           " KZDNFBOX_CATALOGUE_URL=" + Quote(s.catalogue_url) + " KZDNFBOX_GAMEPATH_URL=" + Quote(s.gamepath_url) +
           " KZDNFBOX_REPORT_HOST=" + Quote(s.report_host) + " KZDNFBOX_SIGNING_KEY=" + Quote(s.signing_key) +
           " KZDNFBOX_CA_FILE=" + Quote(s.ca_file) + " KZDNFBOX_CODEPAGE=UTF-8" +
           " KZDNFBOX_REGISTRY_FILE=" + Quote((dir / "registry.reg").string()) +
           " KZDNFBOX_WINEPREFIX=" + Quote((dir / "wine").string()) + " KZDNFBOX_GAME_DIR=" + Quote((dir / "game").string());
}

struct ProbeResult {
    double wallMs = -1;        // process start to the first page line, seen from here
    double insideMs = -1;      // the same from the probe's main
    long peakRssKb = -1;
    double pageChangeMs = -1;  // median, when asked
};

ProbeResult RunProbe(const std::string& probe, const std::string& environment, int pageChanges) {
    ProbeResult result;
    std::string command = environment + " KZ_BENCH_LIMIT_MS=10000 " + Quote(probe);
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
            result.insideMs = static_cast<double>(ms);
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

// The start-up requests the window makes, built by the same code, then the
// first page's pictures.
std::string StartUpConfig(const service::testing::RunningService& svc) {
    CAppData::GetInstance().m_nGameId = service::kDemoGameId;
    const std::string base = svc.Settings().catalogue_url;
    const fs::path ca = svc.caFile();
    std::string config;
    AddPost(config, base + "/front/gameInfo/list", CDownloadModule::GameInfoRequest().form, ca);
    AddPost(config, base + "/front/tag/list", CDownloadModule::TagsRequest("1").form, ca);
    AddPost(config, base + "/front/tag/list", CDownloadModule::TagsRequest("2").form, ca);
    AddPost(config, base + "/front/toolInfo/list", CDownloadModule::AllToolsRequest().form, ca);
    AddPost(config, base + "/front/toolInfo/list", CDownloadModule::ToolPageRequest(1, "", "").form, ca);
    for (size_t i = 0; i < 8 && i < svc.catalogue().tools.size(); ++i)
        AddGet(config, base + svc.catalogue().tools[i].toolIconUrl, ca);
    return config;
}

struct Figures {
    std::vector<double> window, inside, curl, rssKb;
    int missing = 0;  // starts that showed no first page
};

// One service (loopback or line) and the folders of its runs.
class Stand {
public:
    Stand(const char* name, const fs::path& probe, const fs::path& work, int tools, service::SimulatedLine line)
        : m_name(name), m_probe(probe.string()), m_work(work / name) {
        service::testing::RunningServiceOptions options;
        options.toolCount = tools;
        options.line = line;
        m_svc = std::make_unique<service::testing::RunningService>(options);
    }

    bool Start() {
        if (!m_svc->Start()) {
            std::fprintf(stderr, "service: %s\n", m_svc->error().c_str());
            return false;
        }
        m_settings = m_svc->Settings();
        fs::create_directories(m_work);
        m_curl = WriteConfig(m_work / "start.curl", StartUpConfig(*m_svc));
        return true;
    }

    const char* name() const { return m_name; }
    service::testing::RunningService& svc() { return *m_svc; }

    // Each round in folders of its own, empty.
    Figures Cold(int rounds, int pageChanges, std::vector<double>& changeMs) {
        Figures f;
        for (int round = 0; round < rounds; ++round) {
            ProbeResult r = Probe(Folder("cold" + std::to_string(round)), round == 0 ? pageChanges : 0, f);
            if (r.pageChangeMs >= 0) changeMs.push_back(r.pageChangeMs);
            f.curl.push_back(CurlMs(m_curl, m_svc->caFile()));
        }
        return f;
    }

    // One unmeasured run fills the folders; every round starts from them.
    Figures Warm(int rounds) {
        Figures f, fill;
        Probe(WarmFolder(), 0, fill);
        for (int round = 0; round < rounds; ++round) {
            Probe(WarmFolder(), 0, f);
            f.curl.push_back(CurlMs(m_curl, m_svc->caFile()));
        }
        return f;
    }

    // The warm folders with the service gone: its ports refuse connections.
    Figures Offline(int rounds) {
        m_svc->Stop();
        Figures f;
        for (int round = 0; round < rounds; ++round) Probe(WarmFolder(), 0, f);
        return f;
    }

private:
    fs::path Folder(const std::string& leaf) {
        const fs::path dir = m_work / leaf;
        fs::create_directories(dir / "game");
        return dir;
    }
    fs::path WarmFolder() { return Folder("warm"); }

    ProbeResult Probe(const fs::path& dir, int pageChanges, Figures& f) {
        ProbeResult r = RunProbe(m_probe, Environment(m_settings, dir), pageChanges);
        if (r.wallMs < 0) {
            ++f.missing;
            return r;
        }
        f.window.push_back(r.wallMs);
        f.inside.push_back(r.insideMs);
        f.rssKb.push_back(static_cast<double>(r.peakRssKb));
        return r;
    }

    const char* m_name;
    std::string m_probe;
    fs::path m_work;
    std::unique_ptr<service::testing::RunningService> m_svc;
    platform::Settings m_settings;
    std::string m_curl;
};

void PrintRow(const char* stand, const char* start, const Figures& f) {
    const double window = bench::Median(f.window), curl = bench::Median(f.curl);
    std::printf("%-9s %-8s", stand, start);
    if (f.window.empty()) std::printf(" %10s %10s", "none", "-");
    else std::printf(" %10.1f %10.1f", window, bench::Median(f.inside));
    if (f.curl.empty()) std::printf(" %10s %8s", "-", "-");
    else if (f.window.empty()) std::printf(" %10.1f %8s", curl, "-");
    else std::printf(" %10.1f %7.2fx", curl, window / curl);
    if (f.missing) std::printf("  (%d of the starts showed no first page)", f.missing);
    if (!f.rssKb.empty()) std::printf("  peak RSS %.1f MB", *std::max_element(f.rssKb.begin(), f.rssKb.end()) / 1024.0);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: window_start_bench [--tools N] [--rounds N] [--page-changes N] [--line RTT_MS,KBIT_S]\n");
        return 2;
    }
    const fs::path probe = fs::canonical("/proc/self/exe").parent_path() / "window_start_probe";
    testsupport::TempDir work;
    Stand loopback("loopback", probe, work.path(), options.tools, {});
    Stand line("line", probe, work.path(), options.tools, options.line);
    if (!loopback.Start() || !line.Start()) return 1;

    const std::string pageCurl = WriteConfig(
        work.path() / "page.curl", [&] {
            std::string config;
            AddPost(config, loopback.svc().Settings().catalogue_url + "/front/toolInfo/list",
                    CDownloadModule::ToolPageRequest(1, "46", "").form, loopback.svc().caFile());
            return config;
        }());
    std::vector<double> changeMs, curlPageMs;
    for (int i = 0; i < options.pageChanges; ++i) curlPageMs.push_back(CurlMs(pageCurl, loopback.svc().caFile()));

    std::printf("catalogue of %d tools, %d rounds; line: %d ms round trip, %d kbit/s\n", options.tools,
                options.rounds, options.line.roundTripMs, options.line.kbitPerSecond);
    std::printf("start-up to the first page with its icons drawn, medians in ms\n");
    std::printf("%-9s %-8s %10s %10s %10s %8s\n", "stand", "start", "window", "(in main)", "curl", "ratio");
    for (Stand* stand : {&line, &loopback}) {
        const Figures cold = stand->Cold(options.rounds, stand == &loopback ? options.pageChanges : 0, changeMs);
        PrintRow(stand->name(), "cold", cold);
        PrintRow(stand->name(), "warm", stand->Warm(options.rounds));
        PrintRow(stand->name(), "offline", stand->Offline(options.rounds));
        std::fflush(stdout);
    }
    if (!changeMs.empty()) {
        const double change = bench::Median(changeMs), curlPage = bench::Median(curlPageMs);
        std::printf("page change (tab click to tiles, loopback): window %.1f ms, curl %.1f ms, ratio %.2fx\n", change,
                    curlPage, change / curlPage);
    }
    return 0;
}
