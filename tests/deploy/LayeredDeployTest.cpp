// Patches that place the same file stack up as layers over the game's own
// file: the game holds the top layer after every step, and every removal puts
// the next layer back. And a file the game rewrote (an update or a repair of
// the game) becomes what a removal gives back.
#include <gtest/gtest.h>

#include "DeployFixture.h"
#include "deploy/CDeployLedger.h"

namespace fs = std::filesystem;
using Action = RemovedFile::Action;

namespace {

// One step of an order, and what the game holds afterwards: a patch's bytes
// ("A", "B", "C"), the game's own file ("game"), or nothing ("none"; with a
// game file the game's own is expected instead).
struct Step {
    char op;  // '+' deploy, '-' remove, '^' prefer, '*' remove all
    int id;
    const char* expected;
};

struct Order {
    const char* name;
    std::vector<Step> steps;
};

constexpr int kA = 1, kB = 2, kC = 3;

class LayeredDeploy : public DeployFixture, public ::testing::WithParamInterface<std::tuple<Order, bool>> {
protected:
    void SetUp() override {
        // One file in three letter cases, as the game under Wine sees it: one file.
        PackageFile(kA, "!!!KZ_x.NPK", "A");
        PackageFile(kA, "!!!KZ_onlyA.NPK", "A only");
        PackageFile(kB, "!!!kz_X.npk", "B");
        PackageFile(kC, "!!!Kz_X.Npk", "C");
        GameFile("sprite.NPK", "the game's sprite");
        if (std::get<1>(GetParam())) GameFile("!!!KZ_X.NPK", "game");
        original = Game();
    }
    // The bytes of the one file all three place, whatever its name's case; "none" when absent.
    std::string Shared() const {
        std::string found = "none";
        int seen = 0;
        for (const auto& [name, bytes] : Game())
            if (FoldedName(name) == "!!!kz_x.npk") {
                found = bytes;
                ++seen;
            }
        EXPECT_LE(seen, 1) << "two names of one file in ImagePacks2";
        return found;
    }
    std::map<std::string, std::string> original;
};

TEST_P(LayeredDeploy, TheGameHoldsTheTopLayerAfterEveryStep) {
    const auto& [order, gameFile] = GetParam();
    for (size_t i = 0; i < order.steps.size(); ++i) {
        const Step& step = order.steps[i];
        const std::string when = std::string(order.name) + ", step " + std::to_string(i + 1);
        std::string error;
        std::vector<RemovedFile> removed;
        std::vector<std::string> raised;
        CGameDeployer deployer(Data(), dir / "game");
        switch (step.op) {
            case '+': ASSERT_TRUE(Deploy(step.id)) << when; break;
            case '-': Remove({step.id}); break;
            case '^': ASSERT_TRUE(deployer.Prefer(step.id, raised, error)) << when << ": " << error; break;
            case '*': ASSERT_TRUE(deployer.RemoveAll(removed, error)) << when << ": " << error; break;
        }
        std::string expected = step.expected;
        if (expected == "none" && gameFile) expected = "game";
        EXPECT_EQ(Shared(), expected) << when;
        EXPECT_EQ(Game().count("!!!KZ_onlyA.NPK") > 0, [&] {
            std::vector<DeployedPatchStatus> patches;
            std::string statusError;
            deployer.Status(patches, statusError);
            for (const auto& patch : patches)
                if (patch.patch.toolId == kA) return true;
            return false;
        }()) << when << ": A's own file is in the game exactly while A is deployed";
        // Status agrees: exactly one patch holds the shared file in the game, the others are covered.
        int inGame = 0;
        for (const std::string& line : Status())
            if (FoldedName(line).find("!!!kz_x.npk intact") != std::string::npos) ++inGame;
        EXPECT_EQ(inGame, expected == "game" || expected == "none" ? 0 : 1) << when;
    }
    Remove({kA, kB, kC});
    EXPECT_EQ(Game(), original) << order.name << ": the game is back to its own files exactly";
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(Data() / "kept") || fs::is_empty(Data() / "kept")) << "nothing kept once nothing is deployed";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LayeredDeploy,
    ::testing::Combine(
        ::testing::Values(
            Order{"AThenB", {{'+', kA, "A"}, {'+', kB, "B"}}},
            Order{"BThenA", {{'+', kB, "B"}, {'+', kA, "A"}}},
            Order{"RemoveTop", {{'+', kA, "A"}, {'+', kB, "B"}, {'-', kB, "A"}, {'-', kA, "none"}}},
            Order{"RemoveCovered", {{'+', kA, "A"}, {'+', kB, "B"}, {'-', kA, "B"}, {'-', kB, "none"}}},
            Order{"RemoveMiddle", {{'+', kA, "A"}, {'+', kB, "B"}, {'+', kC, "C"}, {'-', kB, "C"}, {'-', kC, "A"}}},
            Order{"Prefer", {{'+', kA, "A"}, {'+', kB, "B"}, {'^', kA, "A"}, {'-', kA, "B"}, {'-', kB, "none"}}},
            Order{"PreferTopChangesNothing", {{'+', kA, "A"}, {'+', kB, "B"}, {'^', kB, "B"}, {'-', kB, "A"}}},
            Order{"ApplyAgainGoesOnTop", {{'+', kA, "A"}, {'+', kB, "B"}, {'+', kA, "A"}, {'-', kA, "B"}}},
            Order{"RemoveAll", {{'+', kA, "A"}, {'+', kB, "B"}, {'+', kC, "C"}, {'*', 0, "none"}}}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<Order, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "OverAGameFile" : "OverNoGameFile");
    });

class GameUpdate : public DeployFixture {
protected:
    void SetUp() override {
        GameFile("sprite.NPK", "v1 of the game");
        PackageFile(kA, "sprite.NPK", "patch A");
        PackageFile(kB, "sprite.NPK", "patch B");
    }
    std::string Sprite() const { return testsupport::ReadFile(Packs() / "sprite.NPK"); }
};

// A game update between two deploys: the game's newer file is what a removal
// gives back, never the older one kept at the first deploy.
TEST_F(GameUpdate, TheGamesNewerFileIsWhatRemoveGivesBack) {
    ASSERT_TRUE(Deploy(kA));
    CDeployLedger ledger(Data());
    std::string error;
    ASSERT_TRUE(ledger.Load(error)) << error;
    const std::string v1 = ledger.FindStack("sprite.NPK")->gameSha256;
    GameFile("sprite.NPK", "v2 of the game");  // the launcher rewrites it
    ASSERT_TRUE(Deploy(kA));
    EXPECT_EQ(Sprite(), "patch A");
    EXPECT_FALSE(fs::exists(ledger.KeptFile(v1))) << "the stale kept copy is dropped";
    Remove({kA});
    EXPECT_EQ(Sprite(), "v2 of the game");
    EXPECT_TRUE(Status().empty());
}

TEST_F(GameUpdate, UnderACoveredPatchTooAndWhenRepairPutsThePatchBack) {
    ASSERT_TRUE(Deploy(kA));
    ASSERT_TRUE(Deploy(kB));
    GameFile("sprite.NPK", "v2 of the game");
    std::vector<RepairedFile> repaired;
    std::string error;
    ASSERT_TRUE(CGameDeployer(Data(), dir / "game").Repair({}, repaired, error)) << error;
    EXPECT_EQ(Sprite(), "patch B");
    Remove({kB});
    EXPECT_EQ(Sprite(), "patch A") << "the covered patch keeps its file";
    Remove({kA});
    EXPECT_EQ(Sprite(), "v2 of the game");
}

}  // namespace

namespace {

// Overlaps are named before anything is placed, letter case aside; identical
// bytes are none, and a patch applied again does not overlap itself.
TEST_F(DeployFixture, OverlapsAreNamedBeforeAnythingIsPlaced) {
    PackageFile(1, "!!!KZ_x.NPK", "A");
    PackageFile(1, "!!!KZ_y.NPK", "A y");
    PackageFile(2, "!!!kz_X.npk", "B");
    PackageFile(3, "!!!KZ_X.NPK", "A");    // the same bytes as A's
    PackageFile(4, "!!!KZ_Y.npk", "D y");
    PackageFile(5, "!!!KZ_z.NPK", "E z");  // shares nothing
    GameFile("sprite.NPK", "the game's own");
    ASSERT_TRUE(Deploy(1));
    const auto game = Game();
    auto overlapsOf = [&](std::vector<int> ids) {
        std::vector<DeployPackage> packages;
        for (int id : ids) packages.push_back({id, "pkg" + std::to_string(id), "1", Source(id)});
        std::vector<FileOverlap> overlaps;
        std::string error;
        EXPECT_TRUE(CGameDeployer(Data(), dir / "game").FindOverlaps(packages, overlaps, error)) << error;
        std::vector<std::string> lines;
        for (const FileOverlap& overlap : overlaps) {
            std::string line = FoldedName(overlap.name) + ":";
            for (int32_t id : overlap.deployed) line += " " + std::to_string(id);
            line += " |";
            for (int32_t id : overlap.incoming) line += " " + std::to_string(id);
            lines.push_back(line);
        }
        return lines;
    };
    EXPECT_EQ(overlapsOf({2}), std::vector<std::string>{"!!!kz_x.npk: 1 | 2"});
    EXPECT_TRUE(overlapsOf({3}).empty()) << "identical bytes say nothing";
    EXPECT_EQ(overlapsOf({2, 3}), std::vector<std::string>{"!!!kz_x.npk: 1 | 2 3"});
    EXPECT_EQ(overlapsOf({4, 5}), std::vector<std::string>{"!!!kz_y.npk: 1 | 4"});
    EXPECT_TRUE(overlapsOf({1}).empty()) << "applied again, a patch meets only itself";
    EXPECT_TRUE(overlapsOf({5}).empty());
    EXPECT_EQ(Game(), game) << "nothing is placed";
}

}  // namespace
