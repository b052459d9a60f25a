// FileExists and ReadGameInstallPath over real files and fixture Wine prefixes.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileExists.h"
#include "platform/NativePath.h"
#include "env/ReadGameInstallPath.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

// Checks two probes against real entries in a temporary folder: one for the existence of a file,
// one for the game's install path in a Wine user registry. The registry tests go through a fixture
// that points the process-wide settings at its own prefix, so the user's real prefix is not read.
// A test writes user.reg first and then calls the reader, which takes no arguments and finds the
// prefix through those settings.
TEST(FileExistsTest, AnswersForEveryKindOfEntry) {
    TempDir dir;
    WriteFile(dir / "file.png", "x");
    WriteFile(dir / "空 文件.NPK", "");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file.png", dir / "link");
    // Creating a symbolic link does not need its target, so this one points at nothing. A link is
    // judged by what it leads to: the link to file.png exists, this one does not.
    fs::create_symlink(dir / "gone", dir / "dangling");
    struct Row {
        fs::path path;
        bool exists;
    } rows[] = {
        {dir / "file.png", true},   {dir / "空 文件.NPK", true}, {dir / "link", true},
        {dir / "folder", false},    {dir / "dangling", false},  {dir / "missing", false},
        {dir / "file.png/x", false}, {"", false},
    };
    for (const Row& row : rows) EXPECT_EQ(FileExists(WidePath(row.path)), row.exists) << row.path;
}

// Shares the temporary prefix and the settings between the registry tests. SetUp only names the
// prefix folder and does not create it; the folder appears with the first UserReg call.
class GameInstallPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Settings settings = platform::Settings::Defaults();
        settings.wineprefix = (dir / "prefix").string();
        settings.registry_file = (dir / "own.reg").string();
        platform::Settings::Set(settings);
    }
    // Settings are process-wide, so without this reset later tests would look for a prefix in a
    // temporary folder that is gone.
    void TearDown() override { platform::Settings::Set(platform::Settings::Defaults()); }
    // Puts the header of a Wine registry file before the body, so that a test spells out only its
    // keys. Backslashes in the body must already be doubled, as the registry format wants them.
    void UserReg(const std::string& body) {
        WriteFile(dir / "prefix" / "user.reg", "WINE REGISTRY Version 2\n#arch=win64\n\n" + body);
    }
    TempDir dir;
};

TEST_F(GameInstallPathTest, ReadsTheValueAsItStands) {
    struct Row {
        const char* reg;
        std::u16string expected;
    } rows[] = {
        {"[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"C:\\\\Games\\\\DNF\\\\\"\n", u"C:\\Games\\DNF\\"},
        {"[SOFTWARE\\\\Tencent\\\\DNF] 1\n\"installpath\"=\"D:\\\\地下城与勇士\"\n", u"D:\\地下城与勇士"},
        // A value of another type is read all the same: its bytes up to the first zero.
        {"[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=str(2):\"C:\\\\DNF\"\n", u"C:\\DNF"},
        {"[Software\\\\Tencent\\\\DNF] 1\n\"Other\"=\"C:\\\\DNF\"\n", u""},
        {"[Software\\\\Tencent] 1\n\"InstallPath\"=\"C:\\\\DNF\"\n", u""},
        {"", u""},
    };
    // The rows reuse one prefix, and the reader has to pick up the new user.reg on every call. A
    // value kept from an earlier row would show in the rows that expect an empty path.
    for (const Row& row : rows) {
        UserReg(row.reg);
        EXPECT_EQ(ReadGameInstallPath(), row.expected) << row.reg;
    }
}

TEST_F(GameInstallPathTest, ValueLimitIs115Characters) {
    // "C:\" takes 3 characters, so 112 letters bring the value to 115. The doubled backslash in
    // the file counts once, because the limit applies to the decoded value. One more letter makes
    // 116, and the result is then empty rather than cut short.
    const std::string fits(115 - 3, 'a');
    UserReg("[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"C:\\\\" + fits + "\"\n");
    EXPECT_EQ(ReadGameInstallPath().size(), 115u);
    UserReg("[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"C:\\\\" + fits + "b\"\n");
    EXPECT_EQ(ReadGameInstallPath(), u"");
}

TEST_F(GameInstallPathTest, MissingPrefixGivesEmpty) { EXPECT_EQ(ReadGameInstallPath(), u""); }
