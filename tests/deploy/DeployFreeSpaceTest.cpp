// A deploy whose copies do not fit on the game's file system (with its
// reserve) fails with the room it needs before a byte is written.
#include <gtest/gtest.h>

#include "DeployFixture.h"
#include "support/SmallDisk.h"

namespace fs = std::filesystem;

namespace {

class DeployFreeSpace : public DeployFixture {};

TEST_F(DeployFreeSpace, ACopyThatDoesNotFitFailsBeforeAByteIsWritten) {
    testsupport::SmallDisk disk(4 << 20);
    if (!disk.available()) GTEST_SKIP() << disk.why();
    const fs::path game = disk / "game";
    testsupport::WriteFile(game / "ImagePacks2" / "!!!KZ_a.NPK", "original a");
    PackageFile(1, "!!!KZ_a.NPK", std::string(5 << 20, 'x'));
    PackageFile(1, "!!!KZ_b.NPK", "patch 1 b");
    PackageFile(2, "!!!KZ_c.NPK", std::string(100 << 10, 'c'));

    CGameDeployer deployer(Data(), game);
    std::string error;
    EXPECT_FALSE(deployer.Deploy({1, "big", "1", Source(1)}, game, error));
    EXPECT_NE(error.find("not enough free space (need "), std::string::npos) << error;
    EXPECT_NE(error.find((game / "ImagePacks2").string()), std::string::npos) << error;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(game / "ImagePacks2")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"!!!KZ_a.NPK"}) << "no copy was started";
    EXPECT_EQ(testsupport::ReadFile(game / "ImagePacks2" / "!!!KZ_a.NPK"), "original a");
    EXPECT_FALSE(fs::exists(Data() / "ledger.json"));
    EXPECT_FALSE(fs::exists(Data() / "kept") && !fs::is_empty(Data() / "kept"));

    // What fits with the reserve goes in.
    error.clear();
    EXPECT_TRUE(deployer.Deploy({2, "small", "1", Source(2)}, game, error)) << error;
}

}  // namespace
