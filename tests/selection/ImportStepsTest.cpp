// An import carried out on a real ledger: patches that place the same file
// come out of the game in the order of their layers, and taking such a set
// over, into a fresh game or over the other order, leaves the same bytes in
// the game and the same set in the ledger.
#include <gtest/gtest.h>

#include <map>

#include "selection/DeployedSet.h"
#include "selection/ImportSteps.h"
#include "support/TempDir.h"
#include "deploy/CGameDeployer.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Two patches over one file (letter case aside) and one of its own each.
const std::map<int32_t, std::map<std::string, std::string>> kPackages = {
    {1, {{"shared.NPK", "one's shared"}, {"one.NPK", "one"}}},
    {2, {{"SHARED.npk", "two's shared"}, {"two.NPK", "two"}}},
};

class ImportStepsTest : public ::testing::Test {
protected:
    fs::path Game(const std::string& home) const { return dir / home / "game"; }
    fs::path Ledger(const std::string& home) const { return dir / home / "deploy"; }
    std::u16string Output() const { return (dir / "out").u16string() + u"/"; }
    std::string Package(int32_t id) const { return "pkg" + std::to_string(id); }

    void SetUp() override {
        for (const auto& [id, files] : kPackages)
            for (const auto& [name, bytes] : files) WriteFile(dir / "out" / Package(id) / name, bytes);
        for (const char* home : {"first", "second"}) WriteFile(Game(home) / "ImagePacks2" / "shared.NPK", "the game's own");
    }

    void Deploy(const std::string& home, int32_t id) {
        std::string error;
        ASSERT_TRUE(CGameDeployer(Ledger(home), Game(home))
                        .Deploy({id, Package(id), "v" + std::to_string(id), dir / "out" / Package(id), "name " + std::to_string(id)},
                                Game(home), error))
            << error;
    }
    PatchSet Read(const std::string& home) {
        DeployedSet deployed;
        std::string error;
        EXPECT_TRUE(ReadDeployedSet(Ledger(home), Game(home), deployed, error)) << error;
        return deployed.set;
    }
    std::map<std::string, std::string> Files(const std::string& home) const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Game(home) / "ImagePacks2"))
            files[entry.path().filename().string()] = ReadFile(entry.path());
        return files;
    }

    // Takes `set` over into `home`, with every package delivered to the output folder.
    ImportOutcome Import(const std::string& home, const PatchSet& set) {
        DeployedSet deployed;
        std::string error;
        EXPECT_TRUE(ReadDeployedSet(Ledger(home), Game(home), deployed, error)) << error;
        ImportInputs in;
        in.deployed = deployed.set;
        in.imported = set;
        in.deployedFiles = deployed.files;
        in.previous = deployed.previous;
        in.previousFiles = deployed.previousFiles;
        std::map<int32_t, PluginInfo> packages;
        for (const auto& [id, files] : kPackages) {
            in.catalogue[id] = {"name " + std::to_string(id), "v" + std::to_string(id)};
            packages[id].toolInfoId = id;
            packages[id].name = Package(id);
            packages[id].version = "v" + std::to_string(id);
        }
        const ImportPlan plan = PlanImport(in);
        const std::vector<int32_t> sequence = DeploySequence(plan, deployed.set);
        std::map<int32_t, PluginInfo> delivered;
        for (int32_t id : sequence)
            if (const PlannedPatch* p = [&]() -> const PlannedPatch* {
                    for (const PlannedPatch& q : plan.patches)
                        if (q.id == id) return &q;
                    return nullptr;
                }();
                p && p->action != PlannedPatch::Action::Keep)
                delivered[id] = packages[id];
        return DeployImport(plan, sequence, delivered, {}, Output(), Game(home), Ledger(home));
    }

    testsupport::TempDir dir;
};

std::vector<int32_t> Ids(const PatchSet& set) {
    std::vector<int32_t> ids;
    for (const SetPatch& patch : set.patches) ids.push_back(patch.id);
    return ids;
}

TEST_F(ImportStepsTest, TheSetsOrderIsTheOrderOfTheLayers) {
    Deploy("first", 1);
    Deploy("first", 2);
    EXPECT_EQ(Ids(Read("first")), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Files("first").at("shared.NPK"), "two's shared");
    std::vector<std::string> raised;
    std::string error;
    ASSERT_TRUE(CGameDeployer(Ledger("first"), Game("first")).Prefer(1, raised, error)) << error;
    EXPECT_EQ(Ids(Read("first")), (std::vector<int32_t>{2, 1})) << "the ledger's record order is not the layers' order";
    EXPECT_EQ(Read("first").patches[1].name, "name 1") << "the ledger's name goes along";
}

TEST_F(ImportStepsTest, ASetTakenOverGivesTheSameBytesAndTheSameSet) {
    Deploy("first", 2);
    Deploy("first", 1);
    std::string error;
    ASSERT_TRUE(CGameDeployer(Ledger("first"), Game("first")).SetPinned(1, true, error)) << error;
    const PatchSet set = Read("first");
    ASSERT_EQ(Ids(set), (std::vector<int32_t>{2, 1}));

    // Into a fresh game, and into one that holds the patches the other way round.
    Deploy("second", 1);
    Deploy("second", 2);
    for (const char* home : {"fresh", "second"}) {
        if (std::string(home) == "fresh") WriteFile(Game(home) / "ImagePacks2" / "shared.NPK", "the game's own");
        const ImportOutcome outcome = Import(home, set);
        EXPECT_TRUE(outcome.failed.empty()) << home << ": " << outcome.error;
        EXPECT_TRUE(outcome.pinsNotKept.empty()) << home;
        EXPECT_EQ(Files(home), Files("first")) << home << ": the same files, byte for byte";
        EXPECT_EQ(Read(home), set) << home << ": the same names, versions, pins and order";
    }
    for (int32_t id : {1, 2}) {
        std::vector<RemovedFile> removed;
        std::vector<int32_t> notDeployed;
        ASSERT_TRUE(CGameDeployer(Ledger("second"), Game("second")).Remove({id}, removed, notDeployed, error)) << error;
    }
    EXPECT_EQ(Files("second"), (std::map<std::string, std::string>{{"shared.NPK", "the game's own"}}))
        << "taken over, the set still comes out whole";
}

// A set that has a patch at the version before its last update takes it back
// from the ledger's kept bytes, without a package.
TEST_F(ImportStepsTest, ThePreviousVersionComesBackFromTheLedger) {
    Deploy("first", 1);
    const auto before = Files("first");
    WriteFile(dir / "out" / "pkg1 v2" / "shared.NPK", "one's shared, version 2");
    std::string error;
    ASSERT_TRUE(CGameDeployer(Ledger("first"), Game("first")).Update({1, Package(1), "v2", dir / "out" / "pkg1 v2"}, error))
        << error;
    ASSERT_NE(Files("first"), before);
    PatchSet set;
    set.patches = {{1, "name 1", "v1", false}};
    fs::remove_all(dir / "out" / Package(1));  // no package of v1 anywhere
    const ImportOutcome outcome = Import("first", set);
    EXPECT_TRUE(outcome.failed.empty()) << outcome.error;
    EXPECT_EQ(Files("first"), before);
    EXPECT_EQ(Read("first").patches.at(0).version, "v1");
}

}  // namespace
