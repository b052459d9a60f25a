// A deploy or a remove killed with SIGKILL at any moment: nothing half-written
// is left under an NPK name, the next step of the program finishes or never
// began the change (the patch is wholly in the game or wholly out), and a
// remove then gives the game back byte-exactly.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "CrashChild.h"
#include "DeployFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 8;
constexpr size_t kFileBytes = 1 << 20;
constexpr int kToolId = 42;

using crashchild::Reap;
using crashchild::Spawn;

class DeployCrashTest : public DeployFixture {
protected:
    void SetUp() override {
        GameFile("sprite.NPK", "the game's own");
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "!!!KZ_" + std::to_string(i) + ".NPK";
            PackageFile(kToolId, name, std::string(kFileBytes, static_cast<char>('a' + i)));
            if (i % 2 == 0) GameFile(name, "original " + std::to_string(i));  // half replace a file
        }
        original = Game();
    }
    std::vector<std::string> DeployArgs() const {
        return {"deploy", Data().string(), (dir / "game").string(), Source(kToolId).string(), std::to_string(kToolId)};
    }
    std::vector<std::string> RemoveArgs() const { return {"remove", Data().string(), std::to_string(kToolId)}; }

    // Runs the child to its end; how long it took.
    std::chrono::microseconds TimeRun(const std::vector<std::string>& args) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = Spawn(args);
        EXPECT_GT(pid, 0);
        EXPECT_TRUE(Reap(pid));
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    void KillAfter(const std::vector<std::string>& args, std::chrono::microseconds delay) {
        pid_t pid = Spawn(args);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        Reap(pid);
    }

    // Every NPK of the game is whole (the original or the package's); once the
    // next step of the program ran, the patch is either wholly deployed or not
    // at all, and the status agrees with the bytes.
    // Counts the runs that were caught part-way, so that the test shows it hit some.
    void ExpectConsistent(const std::string& when) {
        for (const auto& [name, bytes] : Game()) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".NPK") != 0) continue;
            const std::string placed = testsupport::ReadFile(Source(kToolId) / name);
            EXPECT_TRUE(bytes == placed || (original.count(name) && bytes == original.at(name)))
                << when << ": " << name << " is neither the original nor the package's";
        }
        if (std::filesystem::exists(Data() / "journal.json")) ++caughtPartWay;
        std::vector<DeployedPatchStatus> patches;
        std::string error;
        ASSERT_TRUE(CGameDeployer(Data()).Status(patches, error)) << when << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(Data() / "journal.json")) << when;
        const auto game = Game();
        if (patches.empty()) {
            EXPECT_EQ(game, original) << when << ": not deployed, yet the game changed";
            return;
        }
        ASSERT_EQ(patches.size(), 1u) << when;
        EXPECT_EQ(patches[0].files.size(), static_cast<size_t>(kFiles)) << when;
        for (const auto& file : patches[0].files) {
            const std::string name = file.file.name;
            EXPECT_EQ(file.state, DeployFileState::Intact) << when << ": " << name;
            EXPECT_EQ(game.count(name) ? game.at(name) : "", testsupport::ReadFile(Source(kToolId) / name)) << when;
        }
    }
    void RemoveAndExpectOriginal(const std::string& when) {
        Remove({kToolId});
        EXPECT_EQ(Game(), original) << when;
        EXPECT_TRUE(Status().empty()) << when;
    }

    std::map<std::string, std::string> original;
    int caughtPartWay = 0;
};

TEST_F(DeployCrashTest, KilledWhileDeployingOrRemoving) {
    const auto deployTime = TimeRun(DeployArgs());
    EXPECT_EQ(Status().size(), static_cast<size_t>(kFiles));
    const auto removeTime = TimeRun(RemoveArgs());
    EXPECT_EQ(Game(), original);
    constexpr int kSteps = 12;
    for (int step = 0; step <= kSteps; ++step) {
        const auto delay = deployTime * step / kSteps;
        const std::string when = "deploy killed after " + std::to_string(delay.count()) + " us";
        KillAfter(DeployArgs(), delay);
        ExpectConsistent(when);
        RemoveAndExpectOriginal(when);
    }
    for (int step = 0; step <= kSteps; ++step) {
        ASSERT_TRUE(Deploy(kToolId));
        const auto delay = removeTime * step / kSteps;
        const std::string when = "remove killed after " + std::to_string(delay.count()) + " us";
        KillAfter(RemoveArgs(), delay);
        ExpectConsistent(when);
        RemoveAndExpectOriginal(when);
    }
    EXPECT_GT(caughtPartWay, 0) << "no kill landed inside a deploy or remove";
    // The temporary names of a killed copy never stay behind once the deployer ran again.
    for (const auto& [name, bytes] : Game()) EXPECT_EQ(name.find(".kzdeploy-"), std::string::npos) << name;
}

}  // namespace
