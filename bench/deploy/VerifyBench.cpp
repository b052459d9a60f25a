// Verifies a deployed patch of many files (the deployer reading every file of
// the game and every kept copy the ledger needs read) and, in the same run,
// sha256sum over the same files in the game. Prints the median of each and
// their ratio, and once the time of the deploy beside one cp -r of the files.
//
//   verify_bench [--files N] [--mb N] [--rounds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "deploy/CGameDeployer.h"
#include "support/TempDir.h"

#include "BenchSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int files = 300;
    int mb = 1024;
    int rounds = 5;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (value <= 0) return false;
        if (flag == "--files") options.files = value;
        else if (flag == "--mb") options.mb = value;
        else if (flag == "--rounds") options.rounds = value;
        else return false;
    }
    return argc % 2 == 1;
}

// `files` NPK files of `totalBytes` in all, of bytes that do not compress.
void MakePackage(const fs::path& folder, int files, uint64_t totalBytes) {
    fs::create_directories(folder);
    std::mt19937_64 random(42);
    std::vector<uint64_t> block(1 << 17);
    const uint64_t each = totalBytes / static_cast<uint64_t>(files);
    for (int i = 0; i < files; ++i) {
        std::ofstream out(folder / ("!!!KZ_bench_" + std::to_string(i) + ".NPK"), std::ios::binary);
        for (uint64_t written = 0; written < each;) {
            for (uint64_t& word : block) word = random();
            const uint64_t n = std::min<uint64_t>(each - written, block.size() * sizeof(uint64_t));
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
            written += n;
        }
    }
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: verify_bench [--files N] [--mb N] [--rounds N]\n");
        return 2;
    }
    testsupport::TempDir dir;
    const fs::path game = dir / "game", packs = game / "ImagePacks2";
    fs::create_directories(packs);
    MakePackage(dir / "out", options.files, uint64_t(options.mb) << 20);
    // The deploy itself, for the record: it copies each file into the game and into the kept bytes.
    auto deployStart = Clock::now();
    const std::string copy = "cp -r " + bench::ShellQuote((dir / "out").string()) + " " + bench::ShellQuote((dir / "copy").string());
    if (std::system(copy.c_str()) != 0) return 1;
    const double copySeconds = Seconds(deployStart);
    CGameDeployer deployer(dir / "data", game);
    std::string error;
    deployStart = Clock::now();
    if (!deployer.Deploy({1, "bench", "1", dir / "out"}, game, error)) {
        std::fprintf(stderr, "deploy failed: %s\n", error.c_str());
        return 1;
    }
    std::printf("deploy of the same files: %.3f s (one cp -r of them: %.3f s)\n", Seconds(deployStart), copySeconds);
    const std::string reference = "cd " + bench::ShellQuote(packs.string()) + " && sha256sum -- *.NPK > /dev/null";
    std::vector<double> verifyTimes, referenceTimes;
    for (int round = 0; round < options.rounds; ++round) {
        auto start = Clock::now();
        if (std::system(reference.c_str()) != 0) {
            std::fprintf(stderr, "sha256sum failed\n");
            return 1;
        }
        referenceTimes.push_back(Seconds(start));
        start = Clock::now();
        std::vector<DeployedPatchStatus> patches;
        if (!deployer.Status(patches, error, true)) {
            std::fprintf(stderr, "verify failed: %s\n", error.c_str());
            return 1;
        }
        verifyTimes.push_back(Seconds(start));
        for (const DeployedFileStatus& file : patches.at(0).files)
            if (file.state != DeployFileState::Intact) {
                std::fprintf(stderr, "verify found %s not intact\n", file.file.name.c_str());
                return 1;
            }
    }
    const double verify = bench::Median(verifyTimes), sha256sum = bench::Median(referenceTimes);
    std::printf("verify of %d deployed files (%d MB): %.3f s\n", options.files, options.mb, verify);
    std::printf("sha256sum over the same files: %.3f s\n", sha256sum);
    std::printf("ratio verify / sha256sum: %.2f (target <= 1.2)\n", verify / sha256sum);
    return 0;
}
