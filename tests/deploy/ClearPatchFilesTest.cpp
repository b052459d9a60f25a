/*
 * Runs the clear action over small scenes built in a temp folder and compares both the returned
 * counts and the files left on disk. ClearPatchFiles looks through the game's ImagePacks2 folder
 * for NPK files that start with !!!KZ_; its second argument chooses between a mere listing (false)
 * and real deletion (true). The later tests cover an ImagePacks2 that is absent, is a plain file
 * or is empty.
 */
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
    // A folder with a matching name is picked as a patch too, but ends up in failed instead of
    // deleted.
    fs::create_directories(packs / "!!!KZ_g.NPK");

    ClearResult preview = ClearPatchFiles(dir / "game", false);
    // The five are a, kz_b, c, d and the folder g: the extension matches in either case, and sub
    // is not entered. Three of them, a, d and g, bear the prefix, whose case does count.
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

TEST(ClearPatchFilesTest, NoImagePacksFolderIsToldApartFromAnEmptyOne) {
    testsupport::TempDir dir;
    ClearResult missing = ClearPatchFiles(dir / "game", true, dir / "data");
    EXPECT_EQ(missing.folder, ClearResult::Folder::Missing);
    EXPECT_NE(missing.folderError.find("has no ImagePacks2 folder"), std::string::npos) << missing.folderError;

    testsupport::WriteFile(dir / "game" / "ImagePacks2", "a file in its place");
    ClearResult file = ClearPatchFiles(dir / "game", true, dir / "data");
    EXPECT_EQ(file.folder, ClearResult::Folder::NotAFolder);
    EXPECT_NE(file.folderError.find("is not a folder"), std::string::npos) << file.folderError;
    EXPECT_EQ(testsupport::ReadFile(dir / "game" / "ImagePacks2"), "a file in its place");

    // The plain file has to go first, since a folder cannot be created under a taken name.
    fs::remove(dir / "game" / "ImagePacks2");
    fs::create_directories(dir / "game" / "ImagePacks2");
    ClearResult empty = ClearPatchFiles(dir / "game", true, dir / "data");
    EXPECT_EQ(empty.folder, ClearResult::Folder::Found);
    EXPECT_TRUE(empty.folderError.empty());
}

}  // namespace
