// An update of a patch with a few hundred files, killed with SIGKILL at exact
// points of the change: after the next step of the program the patch is wholly
// at the old version or wholly at the new one, never a mix, and its removal
// gives the game back byte-exactly. A deploy killed between the placement of
// its files and the ledger's write is finished the same way.
#include <gtest/gtest.h>

#include "CrashChild.h"
#include "DeployFixture.h"
#include "deploy/CDeployLedger.h"

namespace fs = std::filesystem;

namespace {

constexpr int kToolId = 42;
constexpr int kFiles = 200;

std::string FileName(int i) { return "!!!KZ_" + std::to_string(i) + ".NPK"; }

struct KillPoint {
    const char* name;
    const char* stage;
    size_t count;
    bool newVersion;  // whether the next step finds the new version (the journal was written)
};

class UpdateCrash : public DeployFixture, public ::testing::WithParamInterface<KillPoint> {
protected:
    void SetUp() override {
        GameFile("sprite.NPK", "the game's own");
        for (int i = 0; i < kFiles; ++i) {
            const std::string bytes = "v1 of " + std::to_string(i) + std::string(512, 'x');
            PackageFile(1, FileName(i), bytes);
            if (i % 3 == 0) GameFile(FileName(i), "original " + std::to_string(i));
        }
        // Version 2 drops the first 50 files, changes the next 100, keeps 50 and adds 50.
        for (int i = 50; i < kFiles + 50; ++i) {
            const bool changed = i < 150 || i >= kFiles;
            const std::string bytes =
                (changed ? "v2 of " : "v1 of ") + std::to_string(i) + std::string(changed ? 700 : 512, 'x');
            testsupport::WriteFile(dir / "v2" / FileName(i), bytes);
        }
        original = Game();
        std::string error;
        ASSERT_TRUE(CGameDeployer(Data(), dir / "game").Deploy({kToolId, "pkg", "1", Source(1)}, dir / "game", error))
            << error;
        v1 = Game();
        // The new version as it should end up: its files over the game's own, the dropped ones given back.
        v2 = original;
        for (const auto& entry : fs::directory_iterator(dir / "v2"))
            v2[entry.path().filename().string()] = testsupport::ReadFile(entry.path());
    }
    std::map<std::string, std::string> original, v1, v2;
};

TEST_P(UpdateCrash, TheNextStepLeavesOneWholeVersion) {
    const KillPoint& point = GetParam();
    ASSERT_NE(v1, v2);
    pid_t pid = crashchild::Spawn({"update", Data().string(), (dir / "game").string(), (dir / "v2").string(),
                                   std::to_string(kToolId), "2", point.stage, std::to_string(point.count)});
    ASSERT_GT(pid, 0);
    bool killed = false;
    crashchild::Reap(pid, &killed);
    ASSERT_TRUE(killed) << point.name << ": the child ran to its end";

    std::vector<DeployedPatchStatus> patches;
    std::string error;
    ASSERT_TRUE(CGameDeployer(Data(), dir / "game").Status(patches, error)) << error;
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].patch.version, point.newVersion ? "2" : "1");
    EXPECT_EQ(Game(), point.newVersion ? v2 : v1) << point.name;
    for (const auto& file : patches[0].files) EXPECT_EQ(file.state, DeployFileState::Intact) << file.file.name;
    EXPECT_FALSE(fs::exists(Data() / "journal.json"));

    if (point.newVersion) {
        ASSERT_TRUE(CGameDeployer(Data(), dir / "game").Rollback(kToolId, error)) << error;
        EXPECT_EQ(Game(), v1) << point.name << ": the rollback puts the old version back";
    }
    Remove({kToolId});
    EXPECT_EQ(Game(), original) << point.name;
}

INSTANTIATE_TEST_SUITE_P(Points, UpdateCrash,
                         ::testing::Values(KillPoint{"BeforeTheJournal", "kept", 0, false},
                                           KillPoint{"RightAfterTheJournal", "journaled", 0, true},
                                           KillPoint{"AfterOneFile", "placed", 1, true},
                                           KillPoint{"HalfWay", "placed", 100, true},
                                           KillPoint{"AfterTheLastFileBeforeTheLedger", "placed", 0, true},
                                           KillPoint{"AfterTheLedgerBeforeTheJournalGoes", "recorded", 0, true}),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

// A deploy killed between the placement and the ledger's write: the next step
// records it as placed; the removal then gives back what was there.
TEST_F(DeployFixture, ADeployKilledBeforeItsLedgerWriteIsFinishedByTheNextStep) {
    GameFile("!!!KZ_a.NPK", "the game's a");
    PackageFile(7, "!!!KZ_a.NPK", "patch a");
    PackageFile(7, "!!!KZ_b.NPK", "patch b");
    const auto before = Game();
    pid_t pid = crashchild::Spawn({"deploy", Data().string(), (dir / "game").string(), Source(7).string(), "7", "placed", "0"});
    ASSERT_GT(pid, 0);
    bool killed = false;
    crashchild::Reap(pid, &killed);
    ASSERT_TRUE(killed);
    EXPECT_FALSE(fs::exists(Data() / "ledger.json")) << "killed before the ledger was written";
    EXPECT_EQ(Status(), (std::vector<std::string>{"7 !!!KZ_a.NPK intact", "7 !!!KZ_b.NPK intact"}));
    Remove({7});
    EXPECT_EQ(Game(), before);
}

}  // namespace
