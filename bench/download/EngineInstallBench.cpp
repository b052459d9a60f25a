// Installs the stand-in service's large package and a batch of small ones with
// the engine and the installer, and the same packages with a reference pipeline
// in the same run: one curl process downloading every archive (it even reuses
// its connection), then unzip per archive and a copy of the NPK files. Prints
// the median of each and their ratio.
//
//   engine_install_bench [--large-mb N] [--small N] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "download/CPatchInstaller.h"
#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadSuccess.h"
#include "download/IDownloadDlgCallback.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "service/demo/DemoCatalogue.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"
#include "toolkit/core/SNotifyCenter.h"

#include "BenchSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int largeMb = 64;
    int small = 20;
    int rounds = 3;
};

// A complete command line has the program name plus pairs, so argc is odd. With "--small" alone
// argc is 2, the loop never runs and the parity test at the end refuses it. atoi gives 0 for text
// that is no number, so words, zero and negatives are all refused by the same check. Flags left
// out keep the defaults from Options.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (value <= 0) return false;
        if (flag == "--large-mb") options.largeMb = value;
        else if (flag == "--small") options.small = value;
        else if (flag == "--rounds") options.rounds = value;
        else return false;
    }
    return argc % 2 == 1;
}

std::string Quote(const fs::path& path) { return bench::ShellQuote(path.string()); }

std::u16string FolderText(const fs::path& folder) { return platform::Utf8ToWide(folder.string() + "/"); }

// Finish and cancel both end the wait; which packages failed is read from the installer's
// Failures() afterwards. Closing the dialog means nothing here.
class InstallWaiter : public IDownloadDlgCallback {
public:
    void OnDownloadDlgClose() override {}
    void OnDownloadDlgFinish() override { finished = true; }
    void OnDownloadDlgCancel() override { finished = true; }
    bool finished = false;
};

// Seconds for one install of every package in the package map.
double EngineRound(const fs::path& root) {
    // The folders and the package map live in the shared CAppData, so main must have filled the
    // map before the first round; here only the folders are pointed at this round's root.
    CAppData& app = CAppData::GetInstance();
    fs::create_directories(root / "mod");
    fs::create_directories(root / "out");
    app.m_strModDir = FolderText(root / "mod");
    app.m_strDnfModDir = FolderText(root / "out");

    // Engine and waiter are declared before the installer that refers to them, so they are
    // destroyed after it.
    CDownloadModule engine;
    engine.SetFailureReporter([](const std::string& name) { std::fprintf(stderr, "download failed: %s\n", name.c_str()); });
    InstallWaiter waiter;
    auto& center = soui::SNotifyCenter::getSingleton();
    center.Clear();
    // After the clear: the installer registers the events of its own worker.
    CPatchInstaller installer(&waiter, nullptr, engine);
    center.addEvent<EventKZDownFileProgress>();
    center.addEvent<EventKZDownloadSuccess>();
    // Hands the engine's events on to the installer. A cast to the other event type gives null, so
    // each event reaches at most the one call that fits it.
    center.RegisterEventMap(soui::Subscriber(
        [&](soui::EventArgs* e) {
            if (auto* p = dynamic_cast<EventKZDownFileProgress*>(e)) installer.OnDownloadProgress(p->nProgress);
            if (auto* s = dynamic_cast<EventKZDownloadSuccess*>(e)) installer.OnDownloadSuccess(s->nId, s->nInstallId);
            return true;
        },
        "bench"));
    engine.start();

    // The folders, the handlers and the engine's start are already done, so only the install
    // itself is timed.
    auto start = Clock::now();
    installer.StartInstall();
    while (!waiter.finished) {
        // Taken before the queue is run: an event posted just before the engine went idle is still
        // delivered below, and may finish the install, before this value is judged.
        bool idle = engine.is_idle() && installer.IsIdle();
        center.RunPending();
        if (waiter.finished) break;
        // The installer is asked again because an event just delivered may have given it new work.
        if (idle && installer.IsIdle()) {
            std::fprintf(stderr, "the engine went idle before the install finished\n");
            std::exit(1);
        }
        // Keeps the wait from spinning on a core; in return the finish may be noticed about a
        // millisecond late, which counts in the result.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // A round that left out a package would look faster than it is, so it ends the program instead
    // of entering the median.
    if (!installer.Failures().empty()) {
        std::fprintf(stderr, "a package failed: %s (%s)\n", installer.Failures()[0].name.c_str(), installer.Failures()[0].cause.c_str());
        std::exit(1);
    }
    // The "bench" handler holds references to this function's locals and must be gone before they
    // are.
    center.Clear();
    return seconds;
}

// Seconds for curl + unzip + copy of the same packages; `downloadSeconds` gets
// the curl part alone.
double ReferenceRound(double& downloadSeconds, const fs::path& root, const std::map<int32_t, PluginInfo>& packages, const fs::path& caFile) {
    fs::create_directories(root / "dl");
    fs::create_directories(root / "x");
    fs::create_directories(root / "out");
    fs::path config = root / "curl.conf";
    {
        // The block closes the file, so the whole list is on disk before curl reads it.
        std::ofstream out(config);
        for (const auto& [id, plugin] : packages)
            out << "url = \"" << plugin.downloadUrl << "\"\noutput = \"" << (root / "dl" / (plugin.name + ".zip")).string() << "\"\n";
    }
    auto start = Clock::now();
    // --fail keeps an HTTP error page from being saved as if it were an archive.
    std::string curl = "curl -s --fail --cacert " + Quote(caFile) + " -K " + Quote(config);
    if (std::system(curl.c_str()) != 0) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    // Both figures count from the same start: with 1.2 s of curl and 0.5 s of unpacking and
    // copying, this is 1.2 and the function returns 1.7.
    downloadSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& [id, plugin] : packages) {
        fs::path dest = root / "x" / plugin.name;
        std::string unzip = "unzip -q -o " + Quote(root / "dl" / (plugin.name + ".zip")) + " -d " + Quote(dest);
        if (std::system(unzip.c_str()) != 0) {
            std::fprintf(stderr, "unzip failed\n");
            std::exit(1);
        }
        // copy_file does not create missing parent folders.
        fs::create_directories(root / "out" / plugin.name);
        for (const auto& entry : fs::directory_iterator(dest / "Replace_Tool" / "Replace_Files"))
            fs::copy_file(entry.path(), root / "out" / plugin.name / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: engine_install_bench [--large-mb N] [--small N] [--rounds N]\n");
        return 2;
    }
    platform::SetAnsiCodePage("UTF-8");
    service::testing::RunningServiceOptions serviceOptions;
    serviceOptions.largePackageMb = options.largeMb;
    service::testing::RunningService svc(serviceOptions);
    if (!svc.Start()) {
        std::fprintf(stderr, "the stand-in service did not start: %s\n", svc.error().c_str());
        return 1;
    }
    // Must come before the first request, and after Start, whose service these settings describe.
    platform::Settings::Set(svc.Settings());

    // The package map as the start-game-data request gives it.
    std::string ids = std::to_string(service::kLargeToolId);
    int taken = 0;
    for (const auto& tool : svc.catalogue().tools) {
        // --small is an upper limit: if the catalogue has only 12 other tools, taken stays 12, and
        // the later check and the printed line use that count.
        if (taken == options.small) break;
        if (tool.toolInfoId == service::kLargeToolId) continue;
        ids += "," + std::to_string(tool.toolInfoId);
        ++taken;
    }
    CAppData::GetInstance().m_nGameId = service::kDemoGameId;
    CDownloadModule catalogue;
    catalogue.QueryStartGameData(ids);
    // A copy, so the reference keeps the same list whatever the engine rounds do to the shared
    // map.
    std::map<int32_t, PluginInfo> packages = CAppData::GetInstance().m_mapPluginInfo;
    // The one added is the large package. With fewer packages than asked for, the printed counts
    // would not match the work timed.
    if (packages.size() != static_cast<size_t>(taken + 1)) {
        std::fprintf(stderr, "the service gave %zu packages for %d tools\n", packages.size(), taken + 1);
        return 1;
    }

    std::vector<double> engineTimes, referenceTimes, curlTimes;
    for (int round = 0; round < options.rounds; ++round) {
        // New roots every round, so neither pipeline meets files from an earlier one. The two take
        // turns, which spreads a slow spell of the machine over both.
        testsupport::TempDir engineRoot, referenceRoot;
        engineTimes.push_back(EngineRound(engineRoot.path()));
        double curlSeconds = 0;
        referenceTimes.push_back(ReferenceRound(curlSeconds, referenceRoot.path(), packages, svc.caFile()));
        curlTimes.push_back(curlSeconds);
    }
    // The ratios below divide medians and are not medians of each round's ratio: 1.8 s against 2.0
    // s prints 0.90x. With an even number of rounds Median takes the upper of the middle two.
    double engine = bench::Median(engineTimes), reference = bench::Median(referenceTimes);
    std::printf("packages: 1 large (%d MB NPK) + %d small, %d rounds (medians)\n", options.largeMb, taken, options.rounds);
    std::printf("engine + installer:        %.3f s\n", engine);
    std::printf("curl + unzip + copy:       %.3f s (curl alone %.3f s)\n", reference, bench::Median(curlTimes));
    std::printf("ratio engine / reference:  %.2fx (target <= 0.90x)\n", engine / reference);
    // Sets a full install against a bare download, so it shows how much unpacking and copying add
    // beyond the transfer.
    std::printf("ratio engine / curl alone: %.2fx\n", engine / bench::Median(curlTimes));
    return 0;
}
