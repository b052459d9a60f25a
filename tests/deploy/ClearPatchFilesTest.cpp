#include <gtest/gtest.h>

#include "deploy/ClearPatchFiles.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(ClearPatchFilesTest, DeletesOnlyPrefixedNpkFilesAndNeverFolders) {
    testsupport::TempDir dir;
    fs::path packs = dir / "game" / "ImagePacks2";
    for (const char* name : {"!!!KZ_a.NPK", "!!!kz_b.NPK", "sprite_c.NPK", "!!!KZ_d.npk", "!!!KZ_e.txt", "!!!KZ", "sub/!!!KZ_f.NPK"})
        testsupport::WriteFile(packs / name, "x");
    fs::create_directories(packs / "!!!KZ_g.NPK");

    ClearResult preview = ClearPatchFiles(dir / "game", false);
    EXPECT_EQ(preview.npkFiles, 5);
    EXPECT_EQ(preview.patches.size(), 3u);
    EXPECT_TRUE(preview.deleted.empty());
    EXPECT_TRUE(fs::exists(packs / "!!!KZ_a.NPK"));

    ClearResult result = ClearPatchFiles(dir / "game", true);
    EXPECT_EQ(result.deleted.size(), 2u);
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].filename(), "!!!KZ_g.NPK");
    for (const char* kept : {"!!!kz_b.NPK", "sprite_c.NPK", "!!!KZ_e.txt", "!!!KZ", "sub/!!!KZ_f.NPK", "!!!KZ_g.NPK"})
        EXPECT_TRUE(fs::exists(packs / kept)) << kept;
    EXPECT_FALSE(fs::exists(packs / "!!!KZ_a.NPK"));
    EXPECT_FALSE(fs::exists(packs / "!!!KZ_d.npk"));
}

TEST(ClearPatchFilesTest, MissingFolderFindsNothing) {
    testsupport::TempDir dir;
    ClearResult result = ClearPatchFiles(dir / "nowhere", true);
    EXPECT_EQ(result.npkFiles, 0);
    EXPECT_TRUE(result.patches.empty());
}

}  // namespace
