// Under Wine the game sees NPK names that differ only in letter case as one
// file: a deploy replaces such a file instead of placing a second one beside
// it, keeps the game's own like any replaced original, and a remove puts it
// back under its own name.
#include <gtest/gtest.h>

#include "DeployFixture.h"

namespace fs = std::filesystem;
using Action = RemovedFile::Action;

namespace {

class CaseBlindDeploy : public DeployFixture {
protected:
    // The game's a, patch 1's !!!KZ_A.NPK and patch 2's !!!KZ_a.NPK are one name once case is
    // ignored, so a gets three layers: game, patch 1, patch 2. The two spellings of b also match
    // each other but no game file, so b starts with patch 1. The sprite matches nothing and must
    // come through each step unchanged.
    void SetUp() override {
        GameFile("!!!kz_a.npk", "the game's own a");
        GameFile("sprite.NPK", "the game's own sprite");
        PackageFile(1, "!!!KZ_A.NPK", "patch 1 a");
        PackageFile(1, "!!!KZ_b.NPK", "patch 1 b");
        PackageFile(2, "!!!kz_B.npk", "patch 2 b");
        PackageFile(2, "!!!KZ_a.NPK", "patch 2 a");
    }
};

TEST_F(CaseBlindDeploy, ALaterNameInAnotherCaseCoversTheFileAndRemoveRestoresItsOwnName) {
    const auto before = Game();
    ASSERT_TRUE(Deploy(1));
    // Patch 1's !!!KZ_A.NPK lands as !!!kz_a.npk, because a file already in the folder keeps its
    // spelling and only its bytes change. For b nothing was there, so the package's own spelling
    // becomes the name on disk. Comparing the whole map also catches a second file placed beside
    // the first.
    EXPECT_EQ(Game(), (std::map<std::string, std::string>{{"!!!kz_a.npk", "patch 1 a"},
                                                          {"!!!KZ_b.NPK", "patch 1 b"},
                                                          {"sprite.NPK", "the game's own sprite"}}));
    // The recorded name is the one on disk, not the package's spelling; a later deploy in yet
    // another case is matched to that same name.
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!kz_a.npk intact", "1 !!!KZ_b.NPK intact"}));

    // The second patch goes on top of both files, whatever their case.
    ASSERT_TRUE(Deploy(2));
    EXPECT_EQ(Game(), (std::map<std::string, std::string>{{"!!!kz_a.npk", "patch 2 a"},
                                                          {"!!!KZ_b.NPK", "patch 2 b"},
                                                          {"sprite.NPK", "the game's own sprite"}}));
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!kz_a.npk covered", "1 !!!KZ_b.NPK covered",
                                                  "2 !!!kz_a.npk intact", "2 !!!KZ_b.NPK intact"}));

    // Both names still have patch 1 beneath patch 2, so each removal here puts a layer back and
    // neither deletes a file.
    std::vector<RemovedFile> removed = Remove({2});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].action, Action::Restored);
    EXPECT_EQ(removed[1].action, Action::Restored);
    EXPECT_EQ(Game(), (std::map<std::string, std::string>{{"!!!kz_a.npk", "patch 1 a"},
                                                          {"!!!KZ_b.NPK", "patch 1 b"},
                                                          {"sprite.NPK", "the game's own sprite"}}));
    removed = Remove({1});
    ASSERT_EQ(removed.size(), 2u);
    // This is the bottom layer: a goes back to the game's own bytes, while b had no game file
    // under it and is deleted.
    EXPECT_EQ(removed[0].action, Action::Restored);
    EXPECT_EQ(removed[1].action, Action::Deleted);
    EXPECT_EQ(Game(), before) << "the game's own file is back under its own name, and nothing beside it";
    EXPECT_TRUE(Status().empty());
}

// Two different clashes are covered: package 3 holds two names that fold into one, and package 4
// holds a single name that matches two files already in the game, so there is no telling which one
// it should replace.
TEST_F(CaseBlindDeploy, NamesThatCannotBeToldApartRefuseBeforeAnythingIsPlaced) {
    PackageFile(3, "!!!KZ_c.NPK", "patch 3 c");
    PackageFile(3, "!!!kz_C.NPK", "patch 3 c again");
    GameFile("!!!KZ_D.NPK", "d one");
    GameFile("!!!kz_d.NPK", "d two");
    PackageFile(4, "!!!Kz_d.npk", "patch 4 d");
    const auto before = Game();
    // The deployer is called directly here because the fixture's Deploy drops the error text,
    // which this test has to read.
    CGameDeployer deployer(Data(), dir / "game");
    std::string error;
    EXPECT_FALSE(deployer.Deploy({3, "p3", "1", Source(3)}, dir / "game", error));
    EXPECT_NE(error.find("differ only in letter case: !!!KZ_c.NPK and !!!kz_C.NPK"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(deployer.Deploy({4, "p4", "1", Source(4)}, dir / "game", error));
    EXPECT_NE(error.find("!!!KZ_D.NPK, !!!kz_d.NPK"), std::string::npos) << error;
    EXPECT_EQ(Game(), before);
    EXPECT_TRUE(Status().empty());
}

}  // namespace
