// Deploying packages into ImagePacks2, the ledger's view of them, and removing
// them byte-exactly.
#include <gtest/gtest.h>

#include "DeployFixture.h"
#include "deploy/CDeployLedger.h"
#include "deploy/ClearPatchFiles.h"

namespace fs = std::filesystem;
using Action = RemovedFile::Action;

namespace {

class GameDeployerTest : public DeployFixture {
protected:
    // Package 1 replaces one game file and adds one with a lower-case extension, package 2 shares
    // no name with the others, and package 3 meets package 1 on !!!KZ_a.NPK, which gives the tests
    // a stack of two patches over an original.
    void SetUp() override {
        GameFile("!!!KZ_a.NPK", "original a");  // placed by hand before
        GameFile("sprite.NPK", "the game's own");
        PackageFile(1, "!!!KZ_a.NPK", "patch 1 a");
        PackageFile(1, "!!!KZ_b.npk", "patch 1 b");
        PackageFile(1, "readme.txt", "not an NPK");
        PackageFile(2, "!!!KZ_c.NPK", "patch 2 c");
        PackageFile(3, "!!!KZ_a.NPK", "patch 3 a");
    }
    // Counts the copies held in the data folder's kept directory; if that directory does not exist
    // the count is 0.
    size_t KeptFiles() const {
        size_t n = 0;
        std::error_code ec;
        for (fs::directory_iterator it(Data() / "kept", ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    }
};

TEST_F(GameDeployerTest, DeployRecordsEachFileAndRemoveRestoresTheGameByteExactly) {
    const auto before = Game();
    ASSERT_TRUE(Deploy(1));
    ASSERT_TRUE(Deploy(2));
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "patch 1 a");
    EXPECT_EQ(Game().at("!!!KZ_b.npk"), "patch 1 b");
    EXPECT_FALSE(Game().count("readme.txt"));

    // A separate ledger object loads what the deploys saved to disk. It is read once, so after the
    // removal below it still describes the state before it.
    CDeployLedger ledger(Data());
    std::string error;
    ASSERT_TRUE(ledger.Load(error)) << error;
    ASSERT_EQ(ledger.Patches().size(), 2u);
    const DeployedPatch& first = ledger.Patches()[0];
    EXPECT_EQ(first.toolId, 1);
    EXPECT_EQ(first.package, "pkg1");
    EXPECT_EQ(first.version, "1");
    ASSERT_EQ(first.files.size(), 2u);
    EXPECT_EQ(first.files[0].name, "!!!KZ_a.NPK");
    // "patch 1 a" is 9 bytes long.
    EXPECT_EQ(first.files[0].size, 9u);
    EXPECT_EQ(first.files[0].sha256, Sha(Source(1) / "!!!KZ_a.NPK"));
    // The kept copy is found by the hash of its content, so hashing that file must give back the
    // very hash that led to it.
    const std::string replaced = ledger.FindStack("!!!KZ_a.NPK")->gameSha256;
    EXPECT_EQ(replaced, Sha(ledger.KeptFile(replaced)));
    EXPECT_EQ(testsupport::ReadFile(ledger.KeptFile(replaced)), "original a");
    // An empty hash records that no game file lay under the patches, which is why the removal
    // below deletes b instead of restoring something.
    EXPECT_EQ(ledger.FindStack("!!!KZ_b.npk")->gameSha256, "");  // b replaced nothing
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_a.NPK intact", "1 !!!KZ_b.npk intact", "2 !!!KZ_c.NPK intact"}));

    std::vector<int32_t> notDeployed;
    // Id 99 was never deployed: it is reported back and does not stop the removal of patch 1.
    std::vector<RemovedFile> removed = Remove({1, 99}, &notDeployed);
    EXPECT_EQ(notDeployed, std::vector<int32_t>{99});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].action, Action::Restored);
    EXPECT_EQ(removed[1].action, Action::Deleted);
    // Patch 2 is still deployed, so the game should equal its first state plus that patch's one
    // file.
    auto expected = before;
    expected["!!!KZ_c.NPK"] = "patch 2 c";
    EXPECT_EQ(Game(), expected);
    EXPECT_FALSE(fs::exists(ledger.KeptFile(replaced))) << "the kept original is dropped once restored";
    Remove({2});
    EXPECT_EQ(Game(), before);
    EXPECT_TRUE(Status().empty());
}

TEST_F(GameDeployerTest, StatusTellsIntactMissingAndChangedAndRemoveLeavesChangedFiles) {
    const auto before = Game();
    ASSERT_TRUE(Deploy(1));
    ASSERT_TRUE(Deploy(2));
    // One edit and one deletion put the two files of patch 1 into different states, while patch 2
    // stays untouched as the control.
    testsupport::WriteFile(Packs() / "!!!KZ_b.npk", "edited by hand");
    fs::remove(Packs() / "!!!KZ_a.NPK");
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_a.NPK missing", "1 !!!KZ_b.npk changed", "2 !!!KZ_c.NPK intact"}));

    std::vector<RemovedFile> removed = Remove({1});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].action, Action::Restored) << "a missing file's original comes back";
    // The bytes on disk no longer match what was recorded, so the edit is left alone. Patch 1 then
    // stays in the ledger with just this file, as the status below shows.
    EXPECT_EQ(removed[1].action, Action::LeftChanged);
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "original a");
    EXPECT_EQ(Game().at("!!!KZ_b.npk"), "edited by hand");
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_b.npk changed", "2 !!!KZ_c.NPK intact"}));
    (void)before;
}

// The stack on !!!KZ_a.NPK is original, patch 1, patch 3. Removing 3 and then 1 has to walk back
// down it one layer at a time.
TEST_F(GameDeployerTest, ALaterPatchCoversAFileAndEachRemovalPutsTheNextLayerBack) {
    const auto before = Game();
    ASSERT_TRUE(Deploy(1));
    ASSERT_TRUE(Deploy(3));  // places its own a over patch 1's
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_a.NPK covered", "1 !!!KZ_b.npk intact", "3 !!!KZ_a.NPK intact"}));
    // A newer version of the same patch keeps its place and the original under it.
    PackageFile(3, "!!!KZ_a.NPK", "patch 3 a, version 2");
    // Deploying an id again replaces its layer rather than adding one: a single removal afterwards
    // brings up patch 1's bytes, not the first version of patch 3.
    ASSERT_TRUE(Deploy(3, "2"));
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "patch 3 a, version 2");
    Remove({3});
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "patch 1 a") << "the covered patch keeps its file";
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_a.NPK intact", "1 !!!KZ_b.npk intact"}));
    Remove({1});
    EXPECT_EQ(Game(), before);
    // Once no patch is deployed, neither originals nor patch layers may remain in the kept folder.
    EXPECT_EQ(KeptFiles(), 0u);
}

TEST_F(GameDeployerTest, RefusesWithoutImagePacksOrNpkFilesOrWithADamagedLedger) {
    const auto before = Game();
    std::string error;
    CGameDeployer deployer(Data());
    EXPECT_FALSE(deployer.Deploy({1, "p", "1", Source(1)}, dir / "elsewhere", error));
    EXPECT_NE(error.find("ImagePacks2"), std::string::npos);
    // Cleared between calls so that a message left by the previous refusal cannot satisfy the next
    // check.
    error.clear();
    fs::create_directories(Source(7));
    PackageFile(7, "only.txt", "x");
    EXPECT_FALSE(deployer.Deploy({7, "p", "1", Source(7)}, dir / "game", error));
    EXPECT_NE(error.find("no NPK"), std::string::npos);

    // A working deploy comes first, so that there are patched files in the game which the refusals
    // below could disturb.
    ASSERT_TRUE(Deploy(1));
    const auto deployed = Game();
    // The four cases are text that is not JSON, a patch entry lacking most of its fields, format 2
    // where the others have 1, and a file name, ../up, that leads out of its folder.
    for (const std::string& damage : std::vector<std::string>{"not json", "{\"format\":1,\"patches\":[{\"tool_id\":1}]}",
                               "{\"format\":2,\"patches\":[]}", "{\"format\":1,\"patches\":[{\"tool_id\":1,\"package\":\"p\","
                               "\"version\":\"1\",\"image_packs\":\"/x\",\"state\":\"deployed\",\"files\":[{\"name\":\"../up\","
                               "\"size\":1,\"sha256\":\"" + std::string(64, 'a') + "\"}]}]}"}) {
        testsupport::WriteFile(Data() / "ledger.json", damage);
        std::vector<DeployedPatchStatus> patches;
        std::vector<RemovedFile> removed;
        std::vector<int32_t> notDeployed;
        error.clear();
        EXPECT_FALSE(deployer.Status(patches, error)) << damage;
        EXPECT_NE(error.find("damaged"), std::string::npos);
        // Package 2 deploys without trouble in other tests, so the refusal here comes from the
        // ledger and not from the package.
        EXPECT_FALSE(deployer.Deploy({2, "p", "1", Source(2)}, dir / "game", error));
        EXPECT_FALSE(deployer.Remove({1}, removed, notDeployed, error));
        EXPECT_EQ(Game(), deployed) << "a damaged ledger changes nothing in the game";
        EXPECT_EQ(testsupport::ReadFile(Data() / "ledger.json"), damage) << "nor the ledger itself";
    }
    (void)before;
}

// Patch 2 gets a second file without the !!!KZ_ prefix, so one patch has a file the clear deletes
// and another that it leaves.
TEST_F(GameDeployerTest, TheClearActionEmptiesTheLedgerOfWhatItDeleted) {
    GameFile("replaced.NPK", "the game's own replaced");
    PackageFile(2, "replaced.NPK", "patch 2 over a game file");
    ASSERT_TRUE(Deploy(1));
    ASSERT_TRUE(Deploy(2));
    ClearResult result = ClearPatchFiles(dir / "game", true, Data());
    // The three are a and b of patch 1 and c of patch 2.
    EXPECT_EQ(result.deleted.size(), 3u);
    // The clear's rule is unchanged: the unprefixed file stays, and stays recorded.
    EXPECT_EQ(Status(), std::vector<std::string>{"2 replaced.NPK intact"});
    EXPECT_EQ(KeptFiles(), 2u) << "the replaced original and the layer of patch 2";
    Remove({2});
    // !!!KZ_a.NPK is absent although the game had its own before patch 1: the clear deleted the
    // file and dropped its record, so no later removal brings that original back. replaced.NPK was
    // still recorded and does return.
    EXPECT_EQ(Game(), (std::map<std::string, std::string>{{"sprite.NPK", "the game's own"},
                                                          {"replaced.NPK", "the game's own replaced"}}));

    // Without a ledger the clear writes none.
    testsupport::TempDir other;
    // Gives the clear a prefixed file to find while its data folder has no ledger.
    GameFile("!!!KZ_z.NPK", "z");
    ClearPatchFiles(dir / "game", true, other / "data");
    EXPECT_FALSE(fs::exists(other / "data" / "ledger.json"));
}

}  // namespace
