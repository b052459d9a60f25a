// Whole installs against the stand-in service: packages found in the store and
// packages downloaded by the engine, failed downloads, and late successes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/NativePath.h"
#include "install/InstallFixture.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace installtest {
namespace {

// Runs CPatchInstaller against a started CDownloadModule and a service that can be told to cut,
// delay or refuse a file. A test selects tools, sets faults, connects the installer, calls
// StartInstall and then pumps until the owner's call list or an output folder shows the end. After
// that it compares the folders, the installer's counter and failure list, and the reports, which
// are pairs of a code and a package name: 14 for a queued download, 17 for a delivered package, 18
// for a failed one. Reports arrive on their own schedule, so they are waited for by number before
// one is looked up.
bool HasReport(const std::vector<SeenReport>& reports, const SeenReport& wanted) {
    return std::find(reports.begin(), reports.end(), wanted) != reports.end();
}

TEST_F(InstallTest, WholeInstallOfPresentAndMissingPackages) {
    // Three of the four tools have to be downloaded; 1004 is put in the store below, so one
    // install takes both paths.
    SelectTools("1003,1004,1005,1007");
    ASSERT_EQ(CAppData::GetInstance().m_mapPluginInfo.size(), 4u);
    // notes.txt sits beside the NPK files to show that delivery picks by extension: the check of
    // the output folder further down expects two names, not three.
    MakePresent("kz_1004", {"!!!KZ_a.NPK", "b.npk", "notes.txt"});
    // A folder whose name ends in .NPK must not be taken for a package file, so it may not show up
    // in the output either.
    fs::create_directory(PackageDir("kz_1004") / "Replace_Tool" / "Replace_Files" / "folder.NPK");

    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();

    ASSERT_FALSE(view.texts.empty());
    // The counter starts at 1 and not at 0, so with four packages the first status line reads 1/4
    // before anything is finished.
    EXPECT_EQ(view.texts[0], u"插件下载中...0%(1/4)");
    EXPECT_EQ(view.values[0], 0);
    EXPECT_FALSE(view.lookups[0]);
    // Nothing has been pumped since StartInstall, so these three reports come from the call
    // itself. Both sides are sorted because the order in which reports arrive is not fixed.
    EXPECT_EQ(Sorted(InstallReports()), Sorted({{"14", "kz_1003"}, {"14", "kz_1005"}, {"14", "补丁包_1007"}}))
        << "downloads are queued at once; the present package is reported when delivered";

    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
    EXPECT_TRUE(installer.Failures().empty());
    // The counter moves by one for each finished package, downloaded or already present: 1 + 4 =
    // 5, one past the total when the install is over.
    EXPECT_EQ(installer.m_nCurIndex, 5u);
    // Three and not four: the package from the store never passes through the engine, so it raises
    // no download success.
    EXPECT_EQ(pump->successes.size(), 3u);
    EXPECT_FALSE(pump->progress.empty());
    EXPECT_TRUE(view.lookups.back()) << "progress finds the bar again";
    EXPECT_EQ(FileNames(OutputDir("kz_1004")), (std::vector<std::string>{"!!!KZ_a.NPK", "b.npk"}));
    for (auto [id, name] : {std::pair{1003, "kz_1003"}, {1005, "kz_1005"}, {1007, "补丁包_1007"}}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> npks = NpkNamesOfServedPackage(id);
        // Without this check an empty list of served names would match an empty output folder and
        // the comparison below would prove nothing.
        ASSERT_FALSE(npks.empty());
        EXPECT_EQ(FileNames(OutputDir(name)), npks) << "every NPK, under its own name";
        EXPECT_TRUE(fs::is_regular_file(PackageDir(name) / "Replace_Tool" / "KZReplaceTool.exe"));
    }
    for (const auto& entry : fs::directory_iterator(NativePath(CAppData::GetInstance().m_strModDir)))
        EXPECT_FALSE(entry.path().extension() == ".zip" || entry.path().extension() == ".part")
            << "archives are deleted: " << entry.path();
    // Seven reports are due: three of code 14 for the downloads and four of code 17 for the
    // deliveries.
    ASSERT_TRUE(WaitForReports(7));
    const auto reports = InstallReports();
    for (const char* name : {"kz_1003", "kz_1004", "kz_1005", "补丁包_1007"}) EXPECT_TRUE(HasReport(reports, {"17", name}));

    // The same selection again: everything is in the store now, nothing is queued.
    owner.calls.clear();
    // This installer is not connected to the engine's events and needs none: with nothing queued,
    // the packages are delivered from the store alone, and the task count of idle stays 0.
    CPatchInstaller again(&owner, &view, idle);
    again.StartInstall();
    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
    EXPECT_EQ(idle.task_count(), 0u);
    EXPECT_EQ(again.m_nCurIndex, 5u);
}

TEST_F(InstallTest, FailedDownloadsEndTheInstallAndNameTheirCause) {
    SelectTools("1003,1005,1006,1008");
    ASSERT_TRUE(s_service->SetFault("cut@/files/packages/kz_1005.zip"));
    ASSERT_TRUE(s_service->SetFault("error500@/files/packages/kz_1006.zip"));
    {
        // A package the service no longer has: 404.
        CAppData& app = CAppData::GetInstance();
        // The plugin map is written under its lock, and the block ends before StartInstall so that
        // the guard is released by then.
        auto guard = app.LockPluginInfo();
        app.m_mapPluginInfo[1008].downloadUrl = s_service->Settings().catalogue_url + "/files/packages/gone.zip";
    }
    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();

    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"}) << "the install ends by itself";
    // A failed package moves the counter just as a delivered one does: one success and three
    // failures still give 1 + 4 = 5. Were failures left out, the install would have no end to
    // report.
    EXPECT_EQ(installer.m_nCurIndex, 5u);
    EXPECT_EQ(pump->successes, std::vector<std::string>{"2:1003"});
    std::map<std::string, std::string> causes;
    for (const auto& failed : installer.Failures()) causes[failed.name] = failed.cause;
    // The size is checked before the lookups below, since operator[] on the map would add a name
    // that is not there.
    ASSERT_EQ(causes.size(), 3u);
    // Only the presence of a cause is required for a cut connection; the two HTTP failures below
    // have a fixed text.
    EXPECT_FALSE(causes["kz_1005"].empty());
    EXPECT_EQ(causes["kz_1006"], "the service answered HTTP status 500");
    EXPECT_EQ(causes["kz_1008"], "the service answered HTTP status 404");
    EXPECT_EQ(installer.Delivered(), std::vector<int32_t>{1003});
    for (const char* name : {"kz_1005", "kz_1006", "kz_1008"}) {
        EXPECT_TRUE(FileNames(OutputDir(name)).empty()) << name;
        EXPECT_FALSE(fs::exists(PackageDir(name))) << name;
    }
    EXPECT_FALSE(FileNames(OutputDir("kz_1003")).empty());
    // Eight reports: four of code 14, one of code 17 for kz_1003 and three of code 18.
    ASSERT_TRUE(WaitForReports(8));
    // Pumping goes on after the expected number has arrived, so that a duplicate report would have
    // time to turn up and spoil the counts of exactly one.
    pump->PumpFor(200);
    const auto reports = InstallReports();
    for (const char* name : {"kz_1005", "kz_1006", "kz_1008"}) {
        EXPECT_EQ(std::count(reports.begin(), reports.end(), SeenReport{"18", name}), 1) << name;
        EXPECT_FALSE(HasReport(reports, {"17", name})) << name;
    }
    // Later clicks tell nobody.
    installer.OnCancelClicked();
    installer.OnCloseClicked();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
}

TEST_F(InstallTest, SuccessAfterCancelStillInstalls) {
    SelectTools("1010");
    // The delay keeps the package from arriving before the cancel below, which gives the order
    // this test is about.
    ASSERT_TRUE(s_service->SetFault("delay:500@/files/packages/kz_1010.zip"));
    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();
    installer.OnCancelClicked();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});

    // The wait looks at the output folder, because the owner has already had its one call and no
    // further call will mark the end.
    ASSERT_TRUE(pump->PumpUntil([&] { return FileNames(OutputDir("kz_1010")) == NpkNamesOfServedPackage(1010); }));
    pump->PumpFor(100);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"}) << "no second call for the same install";
    // The late success is still counted, as no newer install has begun: 1 + 1 = 2.
    EXPECT_EQ(installer.m_nCurIndex, 2u);
}

TEST_F(InstallTest, LateEventsOfACancelledInstallDoNotCountForTheNextOne) {
    SelectTools("1010,1011");
    // The two faults give the cancelled install one late success and one late failure, so both
    // kinds of event reach the installer after the next install has started.
    ASSERT_TRUE(s_service->SetFault("delay:600@/files/packages/kz_1010.zip"));
    ASSERT_TRUE(s_service->SetFault("cut@/files/packages/kz_1011.zip"));
    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();
    installer.OnCancelClicked();

    // The next apply selects one other package; it is downloaded beside the
    // first install's, which come late.
    SelectTools("1012");
    // The same installer object is started again, so its counter, failures and delivered list now
    // belong to the second install, while the engine still works on the downloads of the first.
    installer.StartInstall();
    ASSERT_TRUE(pump->PumpUntil([&] { return owner.calls.size() == 2; }));
    ASSERT_TRUE(pump->PumpUntil([&] { return FileNames(OutputDir("kz_1010")) == NpkNamesOfServedPackage(1010); }))
        << "its package is still finished on disk";
    pump->PumpFor(100);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"cancel", "finish"}));
    EXPECT_TRUE(installer.Failures().empty()) << "the first install's failure is not the second's";
    EXPECT_EQ(installer.Delivered(), std::vector<int32_t>{1012});
    // One package, so 1 + 1 = 2. A late event of the first install counted by mistake would push
    // this to 3 or more.
    EXPECT_EQ(installer.m_nCurIndex, 2u);
    EXPECT_EQ(FileNames(OutputDir("kz_1012")), NpkNamesOfServedPackage(1012));
}

TEST_F(InstallTest, ACutLineIsResumedAndAPackageCutEveryTimeFailsOnce) {
    SelectTools("1003,1005");
    // With a number the fault ends after that many cuts, so the third attempt gets through;
    // without one, as for kz_1005, each attempt is cut.
    ASSERT_TRUE(s_service->SetFault("cut:2@/files/packages/kz_1003.zip"));
    ASSERT_TRUE(s_service->SetFault("cut@/files/packages/kz_1005.zip"));
    // The server's list of range requests may already hold entries, so its length is noted here
    // and only what is added later is examined.
    const size_t rangesBefore = s_service->server().RangeRequests().size();
    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();
    // The wait gets its own limit of 60, since the install ends only after the attempts for
    // kz_1005 are used up.
    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }, 60));

    EXPECT_EQ(installer.Delivered(), std::vector<int32_t>{1003}) << "cut twice, then served whole";
    EXPECT_EQ(FileNames(OutputDir("kz_1003")), NpkNamesOfServedPackage(1003)) << "checked by CRC on extraction";
    ASSERT_EQ(installer.Failures().size(), 1u);
    EXPECT_EQ(installer.Failures()[0].name, "kz_1005");
    const auto ranges = s_service->server().RangeRequests();
    std::vector<std::string> resumed(ranges.begin() + static_cast<long>(rangesBefore), ranges.end());
    // The filter keeps the requests for kz_1003 apart, because retries of kz_1005 can ask for
    // ranges as well. Two cuts lead to two resumed requests.
    EXPECT_EQ(std::count_if(resumed.begin(), resumed.end(), [](const std::string& r) {
                  return r.starts_with("bytes=") && r.ends_with("/files/packages/kz_1003.zip");
              }),
              2)
        << "both retries asked for the rest only";
    // Four reports: two of code 14, one of code 17 and one of code 18. A retry is no new download,
    // so it adds no second 14.
    ASSERT_TRUE(WaitForReports(4));
    pump->PumpFor(100);
    const auto reports = InstallReports();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), SeenReport{"14", "kz_1003"}), 1);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), SeenReport{"17", "kz_1003"}), 1);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), SeenReport{"18", "kz_1005"}), 1) << "reported once, after the last attempt";
    for (const auto& entry : fs::directory_iterator(NativePath(CAppData::GetInstance().m_strModDir)))
        EXPECT_NE(entry.path().extension(), ".part") << "no partial download is left: " << entry.path();
}

TEST_F(InstallTest, ChineseNamesUnderTheChineseCodePage) {
    machine->ChangeSettings([](platform::Settings& s) { s.codepage = "CP936"; });
    // The code page has to be set before SelectTools, which fills the map: the check below expects
    // the name already encoded in CP936.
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
    EXPECT_TRUE(installer.Failures().empty());
    // The folder is reached in two ways, from the UTF-16 name here and from the CP936 bytes
    // through OutputDir below; both must lead to the same files.
    const fs::path output = NativePath(CAppData::GetInstance().m_strDnfModDir + u"补丁包_1007");
    EXPECT_EQ(FileNames(output), NpkNamesOfServedPackage(1007));
    EXPECT_EQ(FileNames(OutputDir(gbkName)), NpkNamesOfServedPackage(1007));
    EXPECT_EQ(FileNames(OutputDir("kz_1005")), NpkNamesOfServedPackage(1005)) << "UTF-8 flagged names too";
    // The report carries the same text as under the UTF-8 code page, so the name is converted
    // before it is sent and not passed on as CP936 bytes.
    EXPECT_TRUE(HasReport(InstallReports(), {"17", "补丁包_1007"}));
    // The code page is set through a free function and does not end with the test's objects, so
    // UTF-8 is put back here.
    platform::SetAnsiCodePage("UTF-8");
}

}  // namespace
}  // namespace installtest
