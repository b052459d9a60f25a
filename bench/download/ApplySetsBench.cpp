// Times `kzdnfbox-cli apply` (cold: an empty store, cache and state) as a
// player waits for it, beside curl fetching the same packages in the same run,
// on the stand-in service's simulated line and on bare loopback, for three
// sets: 10 x 8 MB, 1 x 120 MB and 40 x 200 KB. Every delivered NPK file is
// checked byte for byte. Prints the medians, the ratios and, on the line, the
// physical limit (the bytes at the line's rate after one new connection).
//
//   apply_sets_bench [--rounds N] [--rtt MS] [--kbit N] [--only SET] [--cli PROGRAM] [--set KEY=VALUE]...
//
// Targets: on the line at most 1.05x the best curl and 1.1x the limit; on
// loopback at most half of curl + unzip + cp doing the same work.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "service/demo/DemoCatalogue.h"
#include "service/demo/ZipWriter.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

#include "BenchSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct PackageSet {
    const char* name;
    int count;
    size_t npkBytes;
};

constexpr PackageSet kSets[] = {{"10 x 8 MB", 10, 8'000'000}, {"1 x 120 MB", 1, 120'000'000}, {"40 x 200 KB", 40, 200'000}};

struct Options {
    int rounds = 3;
    int rttMs = 40;
    int kbit = 50000;
    std::string only;
    std::string cli = KZ_CLI_PROGRAM;  // another build's program, for a before-and-after
    std::string extraEnvironment;      // --set key=value: a setting of the program's
};

Options g_options;

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--only" || flag == "--cli") {
            (flag == "--only" ? options.only : options.cli) = value;
            continue;
        }
        if (flag == "--set" && value.find('=') != std::string::npos) {
            options.extraEnvironment += " " + platform::Settings::EnvironmentName(value.substr(0, value.find('='))) + "=" +
                                        bench::ShellQuote(value.substr(value.find('=') + 1));
            continue;
        }
        const int number = std::atoi(value.c_str());
        if (number <= 0) return false;
        if (flag == "--rounds") options.rounds = number;
        else if (flag == "--rtt") options.rttMs = number;
        else if (flag == "--kbit") options.kbit = number;
        else return false;
    }
    return argc % 2 == 1;
}

std::string Q(const fs::path& path) { return bench::ShellQuote(path.string()); }

double SecondsOf(const std::string& command) {
    const auto start = Clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (rc != 0) {
        std::fprintf(stderr, "failed (%d): %s\n", WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, command.c_str());
        std::exit(1);
    }
    return seconds;
}

// Incompressible bytes, as NPK images mostly are; the same for the same id.
std::string NpkBytes(int id, size_t size) {
    std::string bytes(size, '\0');
    uint64_t state = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(id);
    for (size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<char>(state >> (8 * k));
    }
    return bytes;
}

std::string NpkName(int id) { return "!!!KZ_bench_" + std::to_string(id) + ".NPK"; }

// Tools that neither name nor are named by a conflict, so that any of them may be applied together.
std::vector<int> FreeTools(const service::CatalogueModel& model) {
    std::set<int> touched;
    for (const auto& tool : model.tools) {
        if (tool.conflictToolInfoId.empty()) continue;
        touched.insert(tool.toolInfoId);
        std::stringstream list(tool.conflictToolInfoId);
        for (std::string item; std::getline(list, item, ',');)
            if (!item.empty()) touched.insert(std::atoi(item.c_str()));
    }
    std::set<std::string> packageNames;
    std::vector<int> ids;
    for (const auto& tool : model.tools)
        if (!touched.count(tool.toolInfoId) && packageNames.insert(tool.plugin.name).second)
            ids.push_back(tool.toolInfoId);
    return ids;
}

// The set's packages replace the demo's own for the chosen tools.
void WritePackages(const fs::path& dataDir, const service::CatalogueModel& model, const std::vector<int>& ids,
                   size_t npkBytes) {
    for (int id : ids) {
        const service::ToolRecord* tool = model.FindTool(id);
        service::ZipWriter zip(dataDir / tool->plugin.downloadPath.substr(1));
        zip.AddFolder("Replace_Tool/");
        zip.AddFile("Replace_Tool/KZReplaceTool.exe", "bench package marker\n");
        zip.AddFolder("Replace_Tool/Replace_Files/");
        zip.AddFile("Replace_Tool/Replace_Files/" + NpkName(id), NpkBytes(id, npkBytes), false, false);
        if (!zip.Close()) {
            std::fprintf(stderr, "cannot write the package of %d\n", id);
            std::exit(1);
        }
    }
}

std::string EnvironmentFor(const platform::Settings& settings, const fs::path& home) {
    std::string env = "env -i LANG=C.UTF-8 PATH=/usr/bin:/bin HOME=" + Q(home) + " XDG_CONFIG_HOME=" + Q(home / "config") +
                      " XDG_CACHE_HOME=" + Q(home / "cache") + " XDG_STATE_HOME=" + Q(home / "state") +
                      " XDG_DATA_HOME=" + Q(home / "data") + " XDG_RUNTIME_DIR=" + Q(home / "run");
    platform::Settings copy = settings;
    for (const std::string& key : platform::Settings::Keys()) {
        const std::string* value = copy.Field(key);
        if (value && !value->empty()) env += " " + platform::Settings::EnvironmentName(key) + "=" + bench::ShellQuote(*value);
    }
    return env + g_options.extraEnvironment;
}

struct Stand {
    service::testing::RunningService& svc;
    const char* label;
    bool line;
};

// One cold apply; every NPK file of the set is then checked.
double ProgramRound(const Stand& stand, const fs::path& cli, const std::vector<int>& ids, size_t npkBytes) {
    testsupport::TempDir root;
    fs::create_directories(root.path() / "bin");
    for (const char* dir : {"config", "cache", "state", "data", "run"}) fs::create_directories(root.path() / dir);
    fs::permissions(root.path() / "run", fs::perms::owner_all);
    const fs::path program = root.path() / "bin" / "kzdnfbox-cli";
    fs::copy_file(cli, program);
    std::string list;
    for (int id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    const fs::path out = root.path() / "stdout";
    const double seconds = SecondsOf(EnvironmentFor(stand.svc.Settings(), root.path()) + " " + Q(program) + " apply " +
                                     list + " >" + Q(out) + " 2>" + Q(root.path() / "stderr"));
    // Each package's output folder is listed as "name: folder".
    std::ifstream listing(out);
    size_t checked = 0;
    for (std::string lineText; std::getline(listing, lineText);) {
        const size_t colon = lineText.find(": /");
        if (colon == std::string::npos) continue;
        const fs::path folder = lineText.substr(colon + 2);
        for (int id : ids) {
            const fs::path file = folder / NpkName(id);
            if (!fs::exists(file)) continue;
            std::ifstream in(file, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes != NpkBytes(id, npkBytes)) {
                std::fprintf(stderr, "%s: wrong bytes in %s\n", stand.label, file.c_str());
                std::exit(1);
            }
            ++checked;
        }
    }
    if (checked != ids.size()) {
        std::fprintf(stderr, "%s: %zu of %zu NPK files delivered\n", stand.label, checked, ids.size());
        std::exit(1);
    }
    return seconds;
}

struct Urls {
    std::vector<std::pair<std::string, std::string>> items;  // url, package name
};

Urls UrlsOf(const Stand& stand, const std::vector<int>& ids) {
    Urls urls;
    for (int id : ids) {
        const service::ToolRecord* tool = stand.svc.catalogue().FindTool(id);
        urls.items.emplace_back(stand.svc.catalogueUrl() + tool->plugin.downloadPath, tool->plugin.name);
    }
    return urls;
}

// curl fetching the archives, one process; `parallel` runs 4 at once. With
// `unpack`, unzip and cp of the NPK files follow, as the program does.
double CurlRound(const Stand& stand, const Urls& urls, bool parallel, bool unpack) {
    testsupport::TempDir root;
    fs::create_directories(root.path() / "dl");
    const fs::path config = root.path() / "curl.conf";
    {
        std::ofstream conf(config);
        for (const auto& [url, name] : urls.items)
            conf << "url = \"" << url << "\"\noutput = \"" << (root.path() / "dl" / (name + ".zip")).string() << "\"\n";
    }
    std::string command = "curl -s --no-progress-meter --fail --cacert " + Q(stand.svc.caFile()) + (parallel ? " --parallel --parallel-max 4" : "") +
                          " -K " + Q(config);
    if (unpack) {
        fs::create_directories(root.path() / "out");
        fs::create_directories(root.path() / "x");
        for (const auto& [url, name] : urls.items) {
            const fs::path x = root.path() / "x" / name, out = root.path() / "out" / name;
            command += " && unzip -q -o " + Q(root.path() / "dl" / (name + ".zip")) + " -d " + Q(x) + " && mkdir -p " +
                       Q(out) + " && cp " + Q(x / "Replace_Tool" / "Replace_Files") + "/*.NPK " + Q(out);
        }
    }
    return SecondsOf(command);
}

uint64_t ArchiveBytes(const fs::path& dataDir, const service::CatalogueModel& model, const std::vector<int>& ids) {
    uint64_t total = 0;
    for (int id : ids) total += fs::file_size(dataDir / model.FindTool(id)->plugin.downloadPath.substr(1));
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    Options& options = g_options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: apply_sets_bench [--rounds N] [--rtt MS] [--kbit N] [--only SET] [--cli PROGRAM] [--set KEY=VALUE]\n");
        return 2;
    }
    const fs::path cli = options.cli;
    if (!fs::exists(cli)) {
        std::fprintf(stderr, "no kzdnfbox-cli at %s\n", cli.c_str());
        return 1;
    }
    service::testing::RunningServiceOptions lineOptions;
    lineOptions.line = {options.rttMs, options.kbit};
    service::testing::RunningService lineService(lineOptions), loopService;
    if (!lineService.Start() || !loopService.Start()) {
        std::fprintf(stderr, "the stand-in service did not start: %s%s\n", lineService.error().c_str(),
                     loopService.error().c_str());
        return 1;
    }
    const std::vector<int> free = FreeTools(lineService.catalogue());
    const Stand stands[] = {{lineService, "line", true}, {loopService, "loopback", false}};

    std::printf("line: %d ms round trip, %d kbit/s shared; %d rounds, medians\n", options.rttMs, options.kbit,
                options.rounds);
    std::printf("%-12s %-9s %9s %9s %9s %11s %9s %8s %8s\n", "set", "where", "program", "curl", "curl -Z4",
                "curl+unzip", "limit", "/best", "/limit");
    for (const PackageSet& set : kSets) {
        if (!options.only.empty() && options.only != set.name) continue;
        if (free.size() < static_cast<size_t>(set.count)) {
            std::fprintf(stderr, "the demo catalogue has %zu free tools, %d wanted\n", free.size(), set.count);
            return 1;
        }
        const std::vector<int> ids(free.begin(), free.begin() + set.count);
        // Both services serve one data folder when they share the demo data; write both anyway.
        WritePackages(lineService.dataDir(), lineService.catalogue(), ids, set.npkBytes);
        if (loopService.dataDir() != lineService.dataDir())
            WritePackages(loopService.dataDir(), loopService.catalogue(), ids, set.npkBytes);
        const uint64_t bytes = ArchiveBytes(lineService.dataDir(), lineService.catalogue(), ids);
        for (const Stand& stand : stands) {
            const Urls urls = UrlsOf(stand, ids);
            std::vector<double> program, serial, parallel, unpacked;
            for (int round = 0; round < options.rounds; ++round) {
                program.push_back(ProgramRound(stand, cli, ids, set.npkBytes));
                serial.push_back(CurlRound(stand, urls, false, false));
                parallel.push_back(CurlRound(stand, urls, true, false));
                if (!stand.line) unpacked.push_back(CurlRound(stand, urls, false, true));
            }
            const double p = bench::Median(program), s = bench::Median(serial), z = bench::Median(parallel);
            const double best = std::min(s, z);
            if (stand.line) {
                // The bytes at the line's rate, after one connection's handshakes and its first answer.
                const double limit = static_cast<double>(bytes) * 8 / (options.kbit * 1000.0) + 3 * options.rttMs / 1000.0;
                std::printf("%-12s %-9s %8.3fs %8.3fs %8.3fs %11s %8.3fs %7.2fx %7.2fx\n", set.name, stand.label, p, s,
                            z, "", limit, p / best, p / limit);
            } else {
                const double u = bench::Median(unpacked);
                std::printf("%-12s %-9s %8.3fs %8.3fs %8.3fs %10.3fs %9s %7.2fx   (/curl+unzip+cp %.2fx)\n", set.name,
                            stand.label, p, s, z, u, "", p / best, p / u);
            }
            std::fflush(stdout);
        }
    }
    std::printf("targets: line /best <= 1.05x and /limit <= 1.10x; loopback /curl+unzip+cp <= 0.50x\n");
    return 0;
}
