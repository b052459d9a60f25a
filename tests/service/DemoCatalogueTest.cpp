// The generated demo data: records, icons and package archives as the program expects them.
#include <gtest/gtest.h>
#include <unzip.h>

#include <algorithm>
#include <map>
#include <set>

#include "service/CatalogueModel.h"
#include "service/demo/DemoCatalogue.h"
#include "service/demo/PngWriter.h"
#include "support/TempDir.h"

namespace servicetest {
namespace {

struct ZipEntry {
    std::string name;
    bool utf8 = false;
    bool folder = false;
    unsigned long long size = 0;
};

// Lists the entries in archive order without unpacking them. A file that can't be opened gives an
// empty list, and an unreadable entry ends the list early, so callers that need entries have to
// check for them.
std::vector<ZipEntry> ListZip(const std::filesystem::path& file) {
    std::vector<ZipEntry> entries;
    unzFile zip = unzOpen64(file.c_str());
    if (!zip) return entries;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        // The size passed is one less than the zero-filled buffer, so a name that fills it still
        // ends in a zero byte.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        // Bit 11 of a ZIP entry's general purpose flags (0x800) says that its name is stored as
        // UTF-8.
        ZipEntry entry{name, (info.flag & 0x800) != 0, false, info.uncompressed_size};
        // A folder entry is recognised by the trailing slash of its name.
        entry.folder = !entry.name.empty() && entry.name.back() == '/';
        entries.push_back(entry);
    }
    unzClose(zip);
    return entries;
}

// Generates one catalogue for the whole suite and shares it through static members, so the tests
// must only read it. The directory goes away in TearDownTestSuite, while s_model keeps its
// records.
class DemoCatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<testsupport::TempDir>();
        service::DemoOptions options;
        // Kept small for speed; the tests of the large package and of repeated generation rely on
        // this same value.
        options.largePackageMb = 3;
        std::string error;
        ASSERT_TRUE(service::GenerateDemoCatalogue(s_dir->path(), options, error)) << error;
        ASSERT_TRUE(service::LoadCatalogue(s_dir->path() / "catalogue.json", s_model, error)) << error;
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    // Maps a download path to the generated file: "/files/packages/kz_1005.zip" becomes
    // files/packages/kz_1005.zip under the temporary directory. The path must begin with
    // "/files/", since the prefix is cut by length. The remainder has to be relative, because
    // joining an absolute path would discard the directory.
    static std::filesystem::path PackageOf(const service::ToolRecord& tool) {
        return s_dir->path() / "files" / tool.plugin.downloadPath.substr(std::string("/files/").size());
    }

    static inline std::unique_ptr<testsupport::TempDir> s_dir;
    static inline service::CatalogueModel s_model;
};

TEST_F(DemoCatalogueTest, RecordsCoverEveryTabWithSixtyToolsAndConflicts) {
    EXPECT_EQ(s_model.games.front().gameAlias, "DNF_CN");
    EXPECT_GE(s_model.tools.size(), 60u);
    std::set<int> ids;
    std::map<int, int> toolsPerTag;
    for (const auto& tool : s_model.tools) {
        // insert reports false in second for an id that is already present, which exposes
        // duplicates.
        EXPECT_TRUE(ids.insert(tool.toolInfoId).second) << tool.toolInfoId;
        EXPECT_FALSE(tool.toolName.empty());
        EXPECT_GE(tool.score, 30);
        EXPECT_LE(tool.score, 50);
        EXPECT_GT(tool.size, 0.0);
        for (int tag : tool.tagIds) ++toolsPerTag[tag];
    }
    for (const auto& tab : service::DemoTabTags()) {
        EXPECT_TRUE((tab.tagId >= 42 && tab.tagId <= 55) || (tab.tagId >= 71 && tab.tagId <= 73)) << tab.tagName;
        // A tag that no tool carries is created here with count 0, so it fails the minimum of four
        // like any other thin tab.
        EXPECT_GE(toolsPerTag[tab.tagId], 4) << tab.tagName;
    }
    EXPECT_GT(toolsPerTag[42], 8) << "the popular tab should need more than one page";
    // One-directional: 1001 names 1002, 1002 names nobody. Mutual: 1005 and 1006.
    EXPECT_EQ(s_model.FindTool(1001)->conflictToolInfoId, "1002");
    EXPECT_EQ(s_model.FindTool(1002)->conflictToolInfoId, "");
    EXPECT_EQ(s_model.FindTool(1005)->conflictToolInfoId, "1006");
    EXPECT_EQ(s_model.FindTool(1006)->conflictToolInfoId, "1005");
}

TEST_F(DemoCatalogueTest, IconsArePngPicturesAndDiffer) {
    std::set<std::string> distinct;
    for (const auto& tool : s_model.tools) {
        // The leading slash is dropped, as joining an absolute path would leave the temporary
        // directory.
        const std::string png = testsupport::ReadFile(s_dir->path() / tool.toolIconUrl.substr(1));
        ASSERT_GT(png.size(), 60u) << tool.toolIconUrl;
        // A PNG starts with an 8-byte signature. The first chunk follows with a 4-byte length,
        // which puts its type at offset 12. The closing chunk is 12 bytes of length, type and
        // checksum, so its type begins 8 bytes before the end.
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
        distinct.insert(png);
    }
    // Identical pictures collapse in the set, so equal sizes mean that no two tools share the same
    // icon bytes.
    EXPECT_EQ(distinct.size(), s_model.tools.size());
}

// Walks every package and checks the layout that each must have: one small marker program and at
// least one NPK file under Replace_Files. It also counts the packages with a UTF-8 name and
// compares the archive size with the record.
TEST_F(DemoCatalogueTest, PackagesHoldTheMarkerAndPrefixedNpkFiles) {
    int utf8Packages = 0;
    for (const auto& tool : s_model.tools) {
        std::vector<ZipEntry> entries = ListZip(PackageOf(tool));
        ASSERT_FALSE(entries.empty()) << tool.toolInfoId;
        bool marker = false;
        int npk = 0;
        bool anyUtf8 = false;
        for (const auto& entry : entries) {
            // Names without ".." and without a leading slash keep extraction inside the target
            // folder.
            EXPECT_EQ(entry.name.find(".."), std::string::npos);
            EXPECT_NE(entry.name.front(), '/');
            anyUtf8 = anyUtf8 || entry.utf8;
            // Found only if the entry has between 1 and 199 bytes; an empty or larger file leaves
            // the marker false.
            if (entry.name == "Replace_Tool/KZReplaceTool.exe") marker = entry.size > 0 && entry.size < 200;
            const std::string folder = "Replace_Tool/Replace_Files/";
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The folder's own entry is skipped, as it has no file name to check.
            if (!entry.folder && entry.name.rfind(folder, 0) == 0) {
                const std::string file = entry.name.substr(folder.size());
                EXPECT_EQ(file.rfind("!!!KZ_", 0), 0u) << file;
                std::string extension = file.substr(file.size() - 4);
                // Upper-cased before the comparison, so packages may spell the extension in either
                // case.
                std::transform(extension.begin(), extension.end(), extension.begin(), ::toupper);
                EXPECT_EQ(extension, ".NPK");
                ++npk;
            }
        }
        EXPECT_TRUE(marker) << tool.toolInfoId;
        EXPECT_GE(npk, 1) << tool.toolInfoId;
        utf8Packages += anyUtf8;
        const auto bytes = std::filesystem::file_size(PackageOf(tool));
        // The record holds the archive's size in units of 1024 bytes. The tolerance of 0.06 leaves
        // room for rounding to one decimal, which shifts a value by at most 0.05.
        EXPECT_NEAR(tool.size, bytes / 1024.0, 0.06) << tool.toolInfoId;
    }
    EXPECT_GE(utf8Packages, 3);
}

TEST_F(DemoCatalogueTest, ChineseEntryNamesCarryTheUtf8Flag) {
    std::vector<ZipEntry> entries = ListZip(PackageOf(*s_model.FindTool(1005)));
    std::map<std::string, bool> flags;
    // The flag belongs to each entry, so one archive can mix both kinds: the Chinese names carry
    // it and the plain ASCII name doesn't. A missing entry makes at() throw, which fails the test.
    for (const auto& entry : entries) flags[entry.name] = entry.utf8;
    EXPECT_TRUE(flags.at("Replace_Tool/Replace_Files/!!!KZ_1005_特效.NPK"));
    EXPECT_TRUE(flags.at("说明.txt"));
    EXPECT_FALSE(flags.at("Replace_Tool/KZReplaceTool.exe"));
}

TEST_F(DemoCatalogueTest, TheLargePackageHasTheAskedSize) {
    const service::ToolRecord* large = s_model.FindTool(service::kLargeToolId);
    ASSERT_NE(large, nullptr);
    unsigned long long biggest = 0;
    for (const auto& entry : ListZip(PackageOf(*large))) biggest = std::max(biggest, entry.size);
    // 3 << 20 is 3145728 bytes, the 3 MB asked for in SetUpTestSuite, measured before compression.
    // The record's size must exceed 3072, so the archive as a whole can't have shrunk below its
    // content.
    EXPECT_EQ(biggest, 3ull << 20);
    EXPECT_GT(large->size, 3 * 1024.0);
}

// Runs the generator again with the suite's options in another directory. Equal bytes mean that
// neither the location nor the moment of the run leaks into the compared files.
TEST_F(DemoCatalogueTest, GeneratingTwiceGivesTheSameBytes) {
    testsupport::TempDir other;
    service::DemoOptions options;
    options.largePackageMb = 3;
    std::string error;
    ASSERT_TRUE(service::GenerateDemoCatalogue(other.path(), options, error)) << error;
    for (const char* file : {"catalogue.json", "files/packages/kz_1005.zip", "files/icons/tool_1030.png"})
        EXPECT_EQ(testsupport::ReadFile(other / file), testsupport::ReadFile(s_dir->path() / file)) << file;
}

TEST(CatalogueFileTest, MissingOrBrokenFilesAreRefused) {
    testsupport::TempDir dir;
    service::CatalogueModel model;
    std::string error;
    EXPECT_FALSE(service::LoadCatalogue(dir / "none.json", model, error));
    EXPECT_FALSE(error.empty());
    // An empty file, a truncated object, a root of the wrong type, and a well-formed catalogue
    // without games or tools must all be refused.
    for (const char* text : {"", "{", "[]", "{\"games\":[],\"tools\":[]}"}) {
        testsupport::WriteFile(dir / "bad.json", text);
        // Cleared so that the message of the previous case can't satisfy the check below.
        error.clear();
        EXPECT_FALSE(service::LoadCatalogue(dir / "bad.json", model, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
}  // namespace servicetest

namespace servicetest {
namespace {

TEST(DemoModelSize, FilledUpToTheToolCountWithUniqueIdsAndTheDemoToolsFiles) {
    const service::CatalogueModel demo = service::MakeDemoModel();
    // The count is a minimum: 10 is less than the demo already has, so nothing is cut.
    EXPECT_EQ(service::MakeDemoModel(10).tools.size(), demo.tools.size()) << "a count below the demo's keeps it";
    const service::CatalogueModel big = service::MakeDemoModel(10000);
    ASSERT_EQ(big.tools.size(), 10000u);
    std::set<int> ids;
    std::set<std::string> demoIcons, demoPackages;
    for (const auto& tool : demo.tools) {
        demoIcons.insert(tool.toolIconUrl);
        demoPackages.insert(tool.plugin.downloadPath);
    }
    std::set<int> tabTags;
    for (const auto& tag : service::DemoTabTags()) tabTags.insert(tag.tagId);
    // Ids must be unique over the whole list, but the demo's own tools come first and skip the
    // file checks. The added tools must reuse the demo's icons and packages, so a big catalogue
    // needs no further files, and each must have a tab tag as its main tag.
    for (size_t i = 0; i < big.tools.size(); ++i) {
        const auto& tool = big.tools[i];
        EXPECT_TRUE(ids.insert(tool.toolInfoId).second) << tool.toolInfoId;
        if (i < demo.tools.size()) continue;
        EXPECT_TRUE(demoIcons.count(tool.toolIconUrl)) << tool.toolInfoId;
        EXPECT_TRUE(demoPackages.count(tool.plugin.downloadPath)) << tool.toolInfoId;
        EXPECT_TRUE(tabTags.count(tool.toolTagId)) << tool.toolInfoId;
    }
}

}  // namespace
}  // namespace servicetest
