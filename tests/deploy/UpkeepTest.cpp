// Keeping deployed patches right: verify reads what is in the game and what is
// kept aside, repair puts back what is missing or changed from the kept bytes
// or the output folder, pin marks a patch, rollback needs a previous version.
#include <gtest/gtest.h>

#include "DeployFixture.h"
#include "deploy/CDeployLedger.h"

namespace fs = std::filesystem;
using RepairAction = RepairedFile::Action;

namespace {

class Upkeep : public DeployFixture {
protected:
    void SetUp() override {
        GameFile("!!!KZ_a.NPK", "the game's a");
        PackageFile(1, "!!!KZ_a.NPK", "patch 1 a");
        PackageFile(1, "!!!KZ_b.NPK", "patch 1 b");
        PackageFile(2, "!!!KZ_a.NPK", "patch 2 a");
        ASSERT_TRUE(Deploy(1));
        ASSERT_TRUE(Deploy(2));
        deployed = Game();
    }
    CGameDeployer Deployer() const { return CGameDeployer(Data(), dir / "game"); }
    // "id name state[/original]" of a verify.
    std::vector<std::string> Verify() {
        std::vector<DeployedPatchStatus> patches;
        std::string error;
        EXPECT_TRUE(Deployer().Status(patches, error, true)) << error;
        static const char* kNames[] = {"intact", "covered", "missing", "changed"};
        std::vector<std::string> lines;
        for (const auto& patch : patches)
            for (const auto& file : patch.files) {
                std::string line = std::to_string(patch.patch.toolId) + " " + file.file.name + " " +
                                   kNames[static_cast<int>(file.state)];
                if (file.original != DeployFileState::Covered)
                    line += std::string("/original ") + kNames[static_cast<int>(file.original)];
                lines.push_back(line);
            }
        return lines;
    }
    std::vector<RepairedFile> Repair(bool expectDone = true) {
        std::vector<RepairedFile> repaired;
        std::string error;
        EXPECT_EQ(Deployer().Repair({}, repaired, error), expectDone) << error;
        return repaired;
    }
    fs::path Kept(const std::string& bytes) {
        testsupport::TempDir scratch;
        testsupport::WriteFile(scratch / "f", bytes);
        return Data() / "kept" / Sha(scratch / "f");
    }
    std::map<std::string, std::string> deployed;
};

TEST_F(Upkeep, VerifyTellsEachFileAndKeptCopyAndRepairPutsThemBack) {
    // A covered layer is whole when its kept copy is.
    const std::vector<std::string> whole = {"1 !!!KZ_a.NPK covered/original intact", "1 !!!KZ_b.NPK intact",
                                            "2 !!!KZ_a.NPK intact"};
    EXPECT_EQ(Verify(), whole);

    fs::remove(Packs() / "!!!KZ_b.NPK");
    GameFile("!!!KZ_a.NPK", "the game's update");       // over patch 2's file
    testsupport::WriteFile(Kept("patch 1 a"), "rot");     // the covered layer's kept copy
    fs::remove(Kept("the game's a"));                     // the original's kept copy
    EXPECT_EQ(Verify(), (std::vector<std::string>{"1 !!!KZ_a.NPK changed/original missing", "1 !!!KZ_b.NPK missing",
                                                  "2 !!!KZ_a.NPK changed"}));

    const auto repaired = Repair();
    ASSERT_EQ(repaired.size(), 3u);
    EXPECT_EQ(repaired[0].action, RepairAction::Rekept) << "from the output folder of patch 1";
    EXPECT_EQ(repaired[1].action, RepairAction::PutBack);
    EXPECT_EQ(repaired[2].action, RepairAction::PutBack);
    EXPECT_EQ(Game(), deployed);
    // The game's update is now the file under the layers: what remove gives back.
    EXPECT_EQ(Verify(), whole);
    Remove({1, 2});
    EXPECT_EQ(Game(), (std::map<std::string, std::string>{{"!!!KZ_a.NPK", "the game's update"}}));
}

TEST_F(Upkeep, RepairWithoutTheBytesAnywhereSaysThePackageIsNeededAndChangesNothingElse) {
    fs::remove(Packs() / "!!!KZ_b.NPK");
    fs::remove(Kept("patch 1 b"));
    fs::remove_all(Source(1));
    fs::remove(Packs() / "!!!KZ_a.NPK");
    const auto repaired = Repair(false);
    ASSERT_EQ(repaired.size(), 3u);
    EXPECT_EQ(repaired[1].action, RepairAction::NeedsPackage);
    EXPECT_EQ(repaired[2].action, RepairAction::PutBack) << "what can be put back is";
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "patch 2 a");
    EXPECT_FALSE(Game().count("!!!KZ_b.NPK"));
    // Once the package is delivered again, the repair finds its bytes there.
    PackageFile(1, "!!!KZ_a.NPK", "patch 1 a");
    PackageFile(1, "!!!KZ_b.NPK", "patch 1 b");
    Repair();
    EXPECT_EQ(Game(), deployed);
}

TEST_F(Upkeep, PinsAreKeptAndRollbackNeedsAPreviousVersion) {
    std::string error;
    ASSERT_TRUE(Deployer().SetPinned(1, true, error)) << error;
    EXPECT_FALSE(Deployer().SetPinned(9, true, error));
    EXPECT_NE(error.find("not deployed"), std::string::npos);
    CDeployLedger ledger(Data());
    ASSERT_TRUE(ledger.Load(error)) << error;
    EXPECT_TRUE(ledger.FindPatch(1)->pinned);
    EXPECT_FALSE(ledger.FindPatch(2)->pinned);
    // A new deploy of a pinned patch keeps the pin.
    ASSERT_TRUE(Deploy(1));
    ASSERT_TRUE(ledger.Load(error)) << error;
    EXPECT_TRUE(ledger.FindPatch(1)->pinned);
    EXPECT_FALSE(Deployer().Rollback(1, error));
    EXPECT_NE(error.find("no previous version"), std::string::npos) << error;
    ASSERT_TRUE(Deployer().SetPinned(1, false, error)) << error;
    ASSERT_TRUE(ledger.Load(error)) << error;
    EXPECT_FALSE(ledger.FindPatch(1)->pinned);
}

TEST_F(Upkeep, AnUpdateDropsAndAddsFilesAndARollbackPutsTheOldVersionBackWithoutItsPackage) {
    testsupport::WriteFile(dir / "v2" / "!!!KZ_a.NPK", "patch 1 a, v2");
    testsupport::WriteFile(dir / "v2" / "!!!KZ_c.NPK", "patch 1 c, v2");
    std::string error;
    ASSERT_TRUE(Deployer().Update({1, "pkg1", "2", dir / "v2"}, error)) << error;
    EXPECT_EQ(Game(), (std::map<std::string, std::string>{{"!!!KZ_a.NPK", "patch 2 a"}, {"!!!KZ_c.NPK", "patch 1 c, v2"}}))
        << "b dropped, c added, a changed under patch 2";
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_a.NPK covered", "1 !!!KZ_c.NPK intact", "2 !!!KZ_a.NPK intact"}));
    fs::remove_all(Source(1));  // the old package is gone from the output folder
    ASSERT_TRUE(Deployer().Rollback(1, error)) << error;
    EXPECT_EQ(Game(), deployed);
    Remove({2});
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "patch 1 a") << "the old version's bytes are what lies under";
    ASSERT_TRUE(Deployer().Rollback(1, error)) << error << ": forward again";
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "patch 1 a, v2");
}

}  // namespace
