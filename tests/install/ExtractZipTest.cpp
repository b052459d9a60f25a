// ExtractZip over real archives: layout, names, time stamps, and every way a
// hostile archive could try to leave the destination.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "download/ExtractZip.h"
#include "platform/NativePath.h"
#include "install/TestZip.h"
#include "platform/TextCodec.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

class ExtractZipTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(dir / "inside"); }
    void TearDown() override { platform::SetAnsiCodePage("UTF-8"); }

    // Writes the archive and extracts it into dest.
    bool Extract(const std::vector<TestZipEntry>& entries) {
        EXPECT_TRUE(WriteTestZip(zip, entries));
        return ExtractZip(WidePath(zip), WidePath(dest));
    }
    // Every path below the temp folder, outside the destination and the archive.
    std::vector<fs::path> Strays() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            const fs::path& p = entry.path();
            if (p == zip || p == dest || p == dir / "inside") continue;
            if (std::mismatch(dest.begin(), dest.end(), p.begin()).first == dest.end()) continue;
            found.push_back(p);
        }
        return found;
    }

    TempDir dir;
    fs::path zip = dir / "package.zip";
    fs::path dest = dir / "inside" / "pkg";
};

long long ModificationTime(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return static_cast<long long>(info.st_mtim.tv_sec);
}

}  // namespace

TEST_F(ExtractZipTest, WritesThePackageLayoutWithTimeStamps) {
    std::string large;
    for (int i = 0; i < 20000; ++i) large += std::to_string(i * 7919 % 10007) + ",";
    TestZipEntry npk{"Replace_Tool/Replace_Files/a.NPK", "npk-a"};
    npk.year = 2019, npk.month = 11, npk.day = 30, npk.hour = 23, npk.minute = 59, npk.second = 58;
    std::vector<TestZipEntry> entries = {
        {"Replace_Tool/", ""},
        {"Replace_Tool/KZReplaceTool.exe", "MZ"},
        npk,
        {"Windows\\style\\b.NPK", "npk-b"},
        {"empty/", ""},
        {"zero.bin", ""},
        {"large.bin", large},
    };
    ASSERT_TRUE(Extract(entries));
    EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "KZReplaceTool.exe"), "MZ");
    EXPECT_EQ(ReadFile(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), "npk-a");
    EXPECT_EQ(ReadFile(dest / "Windows" / "style" / "b.NPK"), "npk-b");
    EXPECT_TRUE(fs::is_directory(dest / "empty"));
    EXPECT_TRUE(fs::is_empty(dest / "empty"));
    EXPECT_TRUE(fs::is_regular_file(dest / "zero.bin"));
    EXPECT_EQ(fs::file_size(dest / "zero.bin"), 0u);
    EXPECT_EQ(ReadFile(dest / "large.bin"), large);
    EXPECT_EQ(ModificationTime(dest / "Replace_Tool" / "Replace_Files" / "a.NPK"), EntryTime(npk));
    EXPECT_EQ(ModificationTime(dest / "zero.bin"), EntryTime(entries[5]));
    EXPECT_TRUE(fs::exists(zip)) << "the archive is the caller's to delete";
    EXPECT_TRUE(Strays().empty());
}

TEST_F(ExtractZipTest, DecodesNamesByTheirFlag) {
    const std::string utf8 = "补丁/中文.NPK";
    const std::string gbk = platform::EncodeText(u"补丁/中文.NPK", "CP936");
    platform::SetAnsiCodePage("CP936");
    ASSERT_TRUE(Extract({{utf8, "flagged", true}, {gbk, "ansi", false}, {utf8 + "2", "unflagged", false}}));
    EXPECT_EQ(ReadFile(dest / "补丁" / "中文.NPK"), "ansi");  // the ANSI entry came later
    // The same UTF-8 bytes without the flag are read in the ANSI code page.
    const std::u16string misread = platform::AnsiToWide(utf8 + "2");
    EXPECT_EQ(ReadFile(NativePath(WidePath(dest) + u"/" + misread)), "unflagged");
    platform::SetAnsiCodePage("UTF-8");
    ASSERT_TRUE(Extract({{utf8, "flagged", true}}));
    EXPECT_EQ(ReadFile(dest / "补丁" / "中文.NPK"), "flagged");
}

TEST_F(ExtractZipTest, GbkNamesReadAsChineseOnAUtf8Desktop) {
    // A Chinese Windows archiver writes GBK names without the flag; the UTF-8
    // code page cannot read them, GB18030 can. Names that read cleanly keep their reading.
    platform::SetAnsiCodePage("UTF-8");
    const std::string gbk = platform::EncodeText(u"补丁/鬼剑士.NPK", "CP936");
    ASSERT_TRUE(Extract({{gbk, "gbk"}, {"plain/é.NPK", "utf8 without flag"}}));
    EXPECT_EQ(ReadFile(dest / "补丁" / "鬼剑士.NPK"), "gbk");
    EXPECT_EQ(ReadFile(dest / "plain" / "é.NPK"), "utf8 without flag");
}

TEST_F(ExtractZipTest, EveryEntryIsCheckedAgainstItsCrcAndSize) {
    TestZipEntry stored{"Replace_Tool/Replace_Files/a.NPK", std::string(5000, 'a')};
    stored.stored = true;
    ASSERT_TRUE(WriteTestZip(zip, {stored}));
    std::string bytes = ReadFile(zip);
    size_t at = bytes.find(std::string(100, 'a'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2500] = 'b';  // same size, wrong CRC
    WriteFile(zip, bytes);
    EXPECT_EQ(ExtractZipChecked(WidePath(zip), WidePath(dest)), ExtractFailure::kDamaged);
}

TEST_F(ExtractZipTest, RefusesNamesThatLeaveTheDestination) {
    const std::string outside = (dir / "outside.txt").string();
    const char* hostile[] = {
        "../outside.txt", "../../outside.txt", "a/../../outside.txt", "..\\outside.txt",
        "a\\..\\..\\outside.txt", "..", "a/..", "/abs.txt", "\\abs.txt", "C:/outside.txt",
        "c:outside.txt", "C:\\outside.txt",
    };
    for (const char* name : hostile) {
        fs::remove_all(dest);
        EXPECT_FALSE(Extract({{"good.txt", "ok"}, {name, "evil"}, {"after.txt", "late"}})) << name;
        EXPECT_EQ(ReadFile(dest / "good.txt"), "ok") << "entries before the failure stay";
        EXPECT_FALSE(fs::exists(dest / "after.txt")) << "the loop stops at the refused entry";
        EXPECT_TRUE(Strays().empty()) << name;
    }
    fs::remove_all(dest);
    EXPECT_FALSE(Extract({{outside, "evil"}}));
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(ExtractZipTest, RefusesOverlongNames) {
    const std::string fits(259, 'n');
    ASSERT_TRUE(Extract({{fits.substr(0, 250), "ok"}}));
    EXPECT_FALSE(Extract({{std::string(200, 'a') + "/" + std::string(100, 'b'), "cut"}}));
    EXPECT_FALSE(fs::exists(dest / std::string(200, 'a')));
}

TEST_F(ExtractZipTest, ReplacesReadOnlyFilesButNotLinks) {
    WriteFile(dest / "old.NPK", "old");
    fs::permissions(dest / "old.NPK", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(Extract({{"old.NPK", "new"}}));
    EXPECT_EQ(ReadFile(dest / "old.NPK"), "new");

    // A link in the package folder is never written through.
    WriteFile(dir / "target.txt", "target");
    fs::create_symlink(dir / "target.txt", dest / "link.NPK");
    EXPECT_FALSE(Extract({{"link.NPK", "through"}}));
    EXPECT_EQ(ReadFile(dir / "target.txt"), "target");
}

TEST_F(ExtractZipTest, BrokenArchivesFail) {
    EXPECT_FALSE(ExtractZip(WidePath(dir / "missing.zip"), WidePath(dest)));
    WriteFile(zip, "not a zip at all");
    EXPECT_FALSE(ExtractZip(WidePath(zip), WidePath(dest)));
    // Cut in half: the central directory is gone.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteTestZip(zip, {{"a.txt", text}, {"b.txt", text}}));
    std::string bytes = ReadFile(zip);
    WriteFile(zip, bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(ExtractZip(WidePath(zip), WidePath(dest)));
    // Damaged compressed data: the entry fails.
    ASSERT_TRUE(WriteTestZip(zip, {{"a.txt", text}}));
    bytes = ReadFile(zip);
    for (size_t i = 60; i < 400; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(zip, bytes);
    EXPECT_FALSE(ExtractZip(WidePath(zip), WidePath(dest)));
}

TEST_F(ExtractZipTest, ArchiveOfFoldersOnlySucceeds) {
    ASSERT_TRUE(Extract({{"a/", ""}, {"a/b/", ""}}));
    EXPECT_TRUE(fs::is_directory(dest / "a" / "b"));
    // minizip cannot open an archive without entries: that is an archive that fails.
    EXPECT_FALSE(Extract({}));
}
