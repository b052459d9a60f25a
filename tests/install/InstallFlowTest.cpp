// Whole installs against the stand-in service: packages found in the store and
// packages downloaded by the engine, failed downloads, and late successes.
#include <gtest/gtest.h>

#include "env/NativePath.h"
#include "install/InstallFixture.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace installtest {
namespace {

bool HasReport(const std::vector<SeenReport>& reports, const SeenReport& wanted) {
    return std::find(reports.begin(), reports.end(), wanted) != reports.end();
}

TEST_F(InstallTest, WholeInstallOfPresentAndMissingPackages) {
    SelectTools("1003,1004,1005,1007");
    ASSERT_EQ(CAppData::GetInstance().m_mapPluginInfo.size(), 4u);
    MakePresent("kz_1004", {"!!!KZ_a.NPK", "b.npk", "notes.txt"});
    fs::create_directory(PackageDir("kz_1004") / "Replace_Tool" / "Replace_Files" / "folder.NPK");

    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();

    ASSERT_FALSE(view.texts.empty());
    EXPECT_EQ(view.texts[0], u"插件下载中...0%(1/4)");
    EXPECT_EQ(view.values[0], 0);
    EXPECT_FALSE(view.lookups[0]);
    EXPECT_EQ(installer.m_nCurIndex, 2u) << "the present package counts at once";
    EXPECT_EQ(FileNames(OutputDir("kz_1004")), (std::vector<std::string>{"!!!KZ_a.NPK", "b.npk"}));
    EXPECT_EQ(InstallReports(), (std::vector<SeenReport>{
                                    {"14", "kz_1003"}, {"17", "kz_1004"}, {"14", "kz_1005"}, {"14", "补丁包_1007"}}));

    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
    EXPECT_EQ(installer.m_nCurIndex, 5u);
    EXPECT_EQ(pump->successes.size(), 3u);
    EXPECT_FALSE(pump->progress.empty());
    EXPECT_EQ(view.LastText(), u"插件下载中...100%(4/4)") << "the finish leaves the last line as it was";
    EXPECT_TRUE(view.lookups.back()) << "progress finds the bar again";
    for (auto [id, name] : {std::pair{1003, "kz_1003"}, {1005, "kz_1005"}, {1007, "补丁包_1007"}}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> npks = NpkNamesOfServedPackage(id);
        ASSERT_FALSE(npks.empty());
        EXPECT_EQ(FileNames(OutputDir(name)), npks) << "every NPK, under its own name";
        EXPECT_FALSE(fs::exists(PackageDir(name) / (std::string(name) + ".zip"))) << "the archive is deleted";
        EXPECT_TRUE(fs::is_regular_file(PackageDir(name) / "Replace_Tool" / "KZReplaceTool.exe"));
    }
    const auto reports = InstallReports();
    ASSERT_EQ(reports.size(), 7u);
    for (const char* name : {"kz_1003", "kz_1005", "补丁包_1007"}) EXPECT_TRUE(HasReport(reports, {"17", name}));

    // The same selection again: everything is in the store now, nothing is queued.
    owner.calls.clear();
    CPatchInstaller again(&owner, &view, idle);
    again.StartInstall();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
    EXPECT_EQ(idle.task_count(), 0u);
    EXPECT_EQ(again.m_nCurIndex, 5u);
}

TEST_F(InstallTest, FailedDownloadKeepsTheInstallOpen) {
    SelectTools("1003,1005");
    ASSERT_TRUE(s_service->SetFault("cut@/files/packages/kz_1005.zip"));
    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();

    ASSERT_TRUE(pump->PumpUntil([&] { return HasReport(InstallReports(), {"18", "kz_1005"}); }));
    ASSERT_TRUE(pump->PumpUntil([&] { return pump->successes.size() == 1; }));
    pump->PumpFor(300);
    EXPECT_EQ(pump->successes, std::vector<std::string>{"2:1003"}) << "a failed download raises no success";
    EXPECT_TRUE(owner.calls.empty()) << "the install cannot finish by itself";
    EXPECT_EQ(installer.m_nCurIndex, 2u);
    EXPECT_TRUE(FileNames(OutputDir("kz_1005")).empty());
    EXPECT_FALSE(FileNames(OutputDir("kz_1003")).empty());

    // The user leaves through cancel; later clicks tell nobody.
    installer.OnCancelClicked();
    installer.OnCancelClicked();
    installer.OnCloseClicked();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});
}

TEST_F(InstallTest, SuccessAfterCancelStillInstalls) {
    SelectTools("1010");
    ASSERT_TRUE(s_service->SetFault("delay:500@/files/packages/kz_1010.zip"));
    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();
    installer.OnCancelClicked();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});

    ASSERT_TRUE(pump->PumpUntil([&] { return pump->successes.size() == 1; }));
    EXPECT_EQ(FileNames(OutputDir("kz_1010")), NpkNamesOfServedPackage(1010));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"}) << "no second call for the same install";
    EXPECT_EQ(installer.m_nCurIndex, 2u);
}

TEST_F(InstallTest, ChineseNamesUnderTheChineseCodePage) {
    machine->ChangeSettings([](platform::Settings& s) { s.codepage = "CP936"; });
    platform::SetAnsiCodePage("CP936");
    SelectTools("1005,1007");
    const std::string gbkName = platform::EncodeText(u"补丁包_1007", "CP936");
    ASSERT_EQ(CAppData::GetInstance().m_mapPluginInfo[1007].name, gbkName) << "names are held in the code page";

    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();
    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
    const fs::path output = NativePath(CAppData::GetInstance().m_strDnfModDir + u"补丁包_1007");
    EXPECT_EQ(FileNames(output), NpkNamesOfServedPackage(1007));
    EXPECT_EQ(FileNames(OutputDir(gbkName)), NpkNamesOfServedPackage(1007));
    EXPECT_EQ(FileNames(OutputDir("kz_1005")), NpkNamesOfServedPackage(1005)) << "UTF-8 flagged names too";
    EXPECT_TRUE(HasReport(InstallReports(), {"17", "补丁包_1007"}));
    platform::SetAnsiCodePage("UTF-8");
}

}  // namespace
}  // namespace installtest
