// The installer without downloads: counters, status line, callbacks, and the
// handling of archives placed where the engine would have written them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "env/NativePath.h"
#include "install/InstallFixture.h"
#include "install/TestZip.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace installtest {
namespace {

TEST_F(InstallTest, NothingSelectedCancelsAtOnce) {
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});
    EXPECT_EQ(view.texts, std::vector<std::u16string>{u"插件下载中...0%(1/0)"});
    EXPECT_EQ(view.values, std::vector<int32_t>{0});
    installer.OnCloseClicked();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});
}

TEST_F(InstallTest, AllPresentFinishesBeforeTheLastCopy) {
    for (int32_t id : {1, 2, 3}) {
        const std::string name = "pkg" + std::to_string(id);
        PutPackage(id, name);
        MakePresent(name, {"!!!KZ_" + name + ".NPK"});
    }
    std::vector<std::vector<std::string>> seenAtFinish;
    owner.onCall = [&](const std::string&) {
        for (const char* name : {"pkg1", "pkg2", "pkg3"}) seenAtFinish.push_back(FileNames(OutputDir(name)));
    };
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();

    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
    ASSERT_EQ(seenAtFinish.size(), 3u);
    EXPECT_EQ(seenAtFinish[1], std::vector<std::string>{"!!!KZ_pkg2.NPK"});
    EXPECT_TRUE(seenAtFinish[2].empty()) << "the last package is copied after the owner was told";
    EXPECT_EQ(FileNames(OutputDir("pkg3")), std::vector<std::string>{"!!!KZ_pkg3.NPK"});
    EXPECT_EQ(installer.m_nCurIndex, 4u);
    EXPECT_EQ(idle.task_count(), 0u);
    EXPECT_EQ(InstallReports(), (std::vector<SeenReport>{{"17", "pkg1"}, {"17", "pkg2"}, {"17", "pkg3"}}));
}

TEST_F(InstallTest, CountsAndStatusLine) {
    for (int32_t id = 7; id >= 1; --id) PutPackage(id, "p" + std::to_string(id));
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();
    EXPECT_EQ(idle.task_count(), 7u);
    EXPECT_EQ(view.LastText(), u"插件下载中...0%(1/7)");
    std::vector<SeenReport> starts;
    for (int id = 1; id <= 7; ++id) starts.push_back({"14", "p" + std::to_string(id)});
    EXPECT_EQ(InstallReports(), starts) << "queued in ascending id order";
    for (int id = 1; id <= 7; ++id) EXPECT_TRUE(fs::is_directory(PackageDir("p" + std::to_string(id))));

    installer.OnDownloadProgress(100);
    installer.OnDownloadSuccess(1);  // no archive there: counted all the same
    EXPECT_EQ(view.LastText(), u"插件下载中...100%(2/7)");
    installer.OnDownloadProgress(47);
    EXPECT_EQ(view.LastText(), u"插件下载中...47%(2/7)");
    EXPECT_EQ(view.values.back(), 47);
    EXPECT_TRUE(view.lookups.back());
    installer.OnDownloadSuccess(999);  // not selected: only the count moves
    EXPECT_EQ(view.LastText(), u"插件下载中...47%(3/7)");
    EXPECT_EQ(InstallReports().size(), 8u);

    // A second install starts from 0% again.
    installer.StartInstall();
    installer.OnDownloadSuccess(2);
    EXPECT_EQ(view.LastText(), u"插件下载中...0%(2/7)");
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(InstallTest, ArchivesAreDeletedWhateverTheirContent) {
    struct Row {
        const char* label;
        std::vector<TestZipEntry> entries;  // empty: garbage bytes instead of a zip
        bool copied;
    } rows[] = {
        {"good", {{"Replace_Tool/KZReplaceTool.exe", "m"}, {"Replace_Tool/Replace_Files/a.NPK", "new"}}, true},
        {"parent segment",
         {{"Replace_Tool/Replace_Files/a.NPK", "a"}, {"../../escape.NPK", "evil"}, {"Replace_Tool/KZReplaceTool.exe", "m"}},
         false},
        {"absolute", {{"Replace_Tool/Replace_Files/a.NPK", "a"}, {"/escape.NPK", "evil"}}, false},
        {"drive letter", {{"Replace_Tool/Replace_Files/a.NPK", "a"}, {"C:\\escape.NPK", "evil"}}, false},
        {"not a zip", {}, false},
    };
    int32_t id = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string name = std::string("zip") + std::to_string(++id);
        PutPackage(id, name);
        const fs::path archive = PackageDir(name) / (name + ".zip");
        fs::create_directories(PackageDir(name));
        // A read-only leftover of an earlier install is replaced.
        WriteFile(PackageDir(name) / "Replace_Tool" / "Replace_Files" / "a.NPK", "old");
        ::chmod((PackageDir(name) / "Replace_Tool" / "Replace_Files" / "a.NPK").c_str(), 0444);
        if (row.entries.empty()) {
            WriteFile(archive, "garbage");
        } else {
            ASSERT_TRUE(WriteTestZip(archive, row.entries));
        }
        CPatchInstaller installer(&owner, &view, idle);
        installer.OnDownloadSuccess(id);
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_EQ(FileNames(OutputDir(name)), row.copied ? std::vector<std::string>{"a.NPK"} : std::vector<std::string>{});
        if (row.copied) {
            EXPECT_EQ(ReadFile(OutputDir(name) / "a.NPK"), "new");
        }
        EXPECT_EQ(InstallReports().back(), (SeenReport{"17", name})) << "reported before the extraction";
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename(), "escape.NPK") << entry.path();
    EXPECT_FALSE(fs::exists("/escape.NPK"));
}

TEST_F(InstallTest, UnsafePackageNamesAreNotInstalled) {
    const char* names[] = {"..", ".", "a/b", "a\\b", "c:x", "", "../../outside"};
    int32_t id = 0;
    for (const char* name : names) PutPackage(++id, name);
    PutPackage(++id, "ok");
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();
    EXPECT_EQ(idle.task_count(), 1u);
    std::vector<SeenReport> expected;
    for (const char* name : names) expected.push_back({"18", name});
    expected.push_back({"14", "ok"});
    EXPECT_EQ(InstallReports(), expected);
    EXPECT_EQ(FileNames(NativePath(CAppData::GetInstance().m_strModDir)), std::vector<std::string>{"ok"});
    EXPECT_FALSE(fs::exists(dir / "bin" / "KZTM Files" / "outside"));

    // Their ids may still come back as successes: only the count moves.
    installer.OnDownloadSuccess(1);
    installer.OnDownloadSuccess(id);
    EXPECT_TRUE(owner.calls.empty()) << "the unsafe packages keep the install open";
    EXPECT_EQ(FileNames(NativePath(CAppData::GetInstance().m_strModDir)), std::vector<std::string>{"ok"});
}

}  // namespace
}  // namespace installtest
