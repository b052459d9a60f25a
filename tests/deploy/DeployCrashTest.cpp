// A deploy or a remove killed with SIGKILL at any moment: the status read
// afterwards is consistent with the game folder, nothing half-written is left
// under an NPK name, and a remove then gives the game back byte-exactly.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "DeployFixture.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr int kFiles = 8;
constexpr size_t kFileBytes = 1 << 20;
constexpr int kToolId = 42;

// Starts the child; returns its pid, or -1.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string program = KZ_DEPLOY_CHILD;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for the child; true when it ended with 0 by itself.
bool Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

    // Every recorded file is either as placed or not in the game, every NPK of
    // the game is whole (the original or the package's), and the status agrees
    // with the bytes.
    // Counts the runs that were caught part-way, so that the test shows it hit some.
    void ExpectConsistent(const std::string& when) {
        std::vector<DeployedPatchStatus> patches;
        std::string error;
        ASSERT_TRUE(CGameDeployer(Data()).Status(patches, error)) << when << ": " << error;
        const auto game = Game();
        for (const auto& [name, bytes] : game) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".NPK") != 0) continue;
            const std::string placed = testsupport::ReadFile(Source(kToolId) / name);
            EXPECT_TRUE(bytes == placed || (original.count(name) && bytes == original.at(name)))
                << when << ": " << name << " is neither the original nor the package's";
        }
        for (const auto& patch : patches)
            if (patch.patch.state != DeployedPatch::State::Deployed) ++caughtPartWay;
        for (const auto& patch : patches)
            for (const auto& file : patch.files) {
                const std::string name = file.file.name;
                const bool ours = game.count(name) && game.at(name) == testsupport::ReadFile(Source(kToolId) / name);
                if (file.state == DeployFileState::Intact) {
                    EXPECT_TRUE(ours) << when << ": " << name;
                } else {
                    EXPECT_EQ(file.state, DeployFileState::NotInGame) << when << ": " << name;
                    EXPECT_FALSE(ours) << when << ": " << name;
                    EXPECT_EQ(game.count(name) ? game.at(name) : std::string("(none)"),
                              original.count(name) ? original.at(name) : std::string("(none)"))
                        << when << ": " << name;
                }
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
