// The "KZTM Files" tree: beside the program, or in the data folder when the
// program's folder cannot take it.
#include <gtest/gtest.h>

#include <filesystem>

#include "state/CAppData.h"
#include "env/LocalFolders.h"
#include "platform/NativePath.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::u16string Folder(const fs::path& path) { return WidePath(path) + u"/"; }

void ExpectTree(const fs::path& base) {
    for (const char* sub : {"", "dnf_files", "dnf_files/icon", "dnf_files/picture", "dnf_files/mod", "dnf_mod"})
        EXPECT_TRUE(fs::is_directory(base / sub)) << sub;
    const CAppData& app = CAppData::GetInstance();
    EXPECT_EQ(app.m_strIconDir, Folder(base / "dnf_files" / "icon"));
    EXPECT_EQ(app.m_strPictureDir, Folder(base / "dnf_files" / "picture"));
    EXPECT_EQ(app.m_strModDir, Folder(base / "dnf_files" / "mod"));
    EXPECT_EQ(app.m_strDnfModDir, Folder(base / "dnf_mod"));
}

}  // namespace

TEST(LocalFoldersTest, TreeBesideTheProgram) {
    TempDir dir;
    fs::create_directory(dir / "工具 Tools");
    PrepareLocalFolders(dir / "工具 Tools", dir / "data");
    ExpectTree(dir / "工具 Tools" / "KZTM Files");
    EXPECT_FALSE(fs::exists(dir / "data"));
    // A second start finds everything in place and keeps what is there.
    WriteFile(dir / "工具 Tools" / "KZTM Files" / "dnf_files" / "icon" / "7.png", "png");
    PrepareLocalFolders(dir / "工具 Tools", dir / "data");
    ExpectTree(dir / "工具 Tools" / "KZTM Files");
    EXPECT_TRUE(fs::exists(dir / "工具 Tools" / "KZTM Files" / "dnf_files" / "icon" / "7.png"));
}

TEST(LocalFoldersTest, FallsBackToTheDataFolder) {
    TempDir dir;
    // A program folder that cannot hold the tree: missing, or with a file in the way.
    PrepareLocalFolders(dir / "missing" / "bin", dir / "data");
    ExpectTree(dir / "data" / "kzdnfbox" / "KZTM Files");
    fs::create_directory(dir / "bin");
    WriteFile(dir / "bin" / "KZTM Files", "not a folder");
    PrepareLocalFolders(dir / "bin", dir / "data2");
    ExpectTree(dir / "data2" / "kzdnfbox" / "KZTM Files");
    EXPECT_EQ(testsupport::ReadFile(dir / "bin" / "KZTM Files"), "not a folder");
}

TEST(LocalFoldersTest, PartialTreeIsCompleted) {
    TempDir dir;
    fs::create_directories(dir / "KZTM Files" / "dnf_files" / "mod");
    const LocalFolders folders = CreateLocalFolders(dir / "KZTM Files");
    EXPECT_EQ(folders.icon, Folder(dir / "KZTM Files" / "dnf_files" / "icon"));
    EXPECT_TRUE(fs::is_directory(dir / "KZTM Files" / "dnf_mod"));
    EXPECT_TRUE(fs::is_directory(dir / "KZTM Files" / "dnf_files" / "picture"));
}
