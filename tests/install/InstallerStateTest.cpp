// The installer's counting, status line and callbacks, the reuse rule of the
// package store, and what a package's archive may do to the store and the
// output folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "download/CPackageStore.h"
#include "platform/NativePath.h"
#include "install/InstallFixture.h"
#include "install/TestZip.h"
#include "support/BytesWritten.h"

namespace fs = std::filesystem;
using testsupport::BytesWritten;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace installtest {
namespace {

// Checks the installer's bookkeeping with no download running, then what hand-made archives may do
// to the store and the output folder. In the first group the engine is idle and the test plays its
// part, calling OnDownloadProgress and OnDownloadSuccess itself with the id of an install. In the
// second group ServePackage writes an archive into the service's folder and lists it in the
// catalogue, a started engine downloads it, and the test pumps until the owner is called. Both
// groups read the outcome from Failures, Delivered, the status texts and the files on disk.
// Archives must be served before StartInstall, and an install id is read after it.
TEST_F(InstallTest, NothingSelectedCancelsAtOnce) {
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});
    // The counter starts at 1 even when there is nothing to do, hence 1/0 in the one status line
    // that is shown before the cancel.
    EXPECT_EQ(view.texts, std::vector<std::u16string>{u"插件下载中...0%(1/0)"});
    EXPECT_EQ(view.values, std::vector<int32_t>{0});
    // The owner has been told once already; closing the view afterwards must not add a second
    // call.
    installer.OnCloseClicked();
    EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});
}

TEST_F(InstallTest, AllPresentFinishesOnceEveryFileIsDelivered) {
    // The three packages are listed and already in the store, so the whole install runs without a
    // download.
    for (int32_t id : {1, 2, 3}) {
        const std::string name = "pkg" + std::to_string(id);
        PutPackage(id, name);
        MakePresent(name, {"!!!KZ_" + name + ".NPK"});
    }
    std::vector<std::vector<std::string>> seenAtFinish;
    // The folders are read inside the owner's callback, not after the wait. A file delivered after
    // the call would otherwise be there by the time the test looks, and a wrong order would go
    // unnoticed.
    owner.onCall = [&](const std::string&) {
        for (const char* name : {"pkg1", "pkg2", "pkg3"}) seenAtFinish.push_back(FileNames(OutputDir(name)));
    };
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();
    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));

    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});
    // Three names are read per call, so three entries also show that the owner was called once; a
    // second call would make it six.
    ASSERT_EQ(seenAtFinish.size(), 3u);
    EXPECT_EQ(seenAtFinish[2], std::vector<std::string>{"!!!KZ_pkg3.NPK"}) << "every file is in place when the owner hears";
    // All three packages count as finished: 1 + 3 = 4.
    EXPECT_EQ(installer.m_nCurIndex, 4u);
    EXPECT_TRUE(installer.Failures().empty());
    EXPECT_EQ(installer.Delivered(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(idle.task_count(), 0u);
    // Packages taken from the store get a 17 alone; a 14 would mean that a download had been
    // queued.
    EXPECT_EQ(Sorted(InstallReports()), Sorted({{"17", "pkg1"}, {"17", "pkg2"}, {"17", "pkg3"}}));
}

TEST_F(InstallTest, AChangedVersionIsFetchedAgain) {
    // The rule under test: a stored package is reused when its recorded version equals the
    // catalogue's, and a missing record counts as an empty version. So null against "" is reused,
    // while null against "4" and "3" against "" are fetched again.
    const struct {
        const char* recorded;  // null: no version recorded
        const char* catalogue;
        bool reused;
    } rows[] = {
        {"3", "3", true}, {"3", "4", false}, {nullptr, "4", false}, {nullptr, "", true}, {"3", "", false},
    };
    int32_t id = 0;
    for (const auto& row : rows) {
        const std::string name = "ver" + std::to_string(++id);
        PutPackage(id, name);
        CAppData::GetInstance().m_mapPluginInfo[id].version = row.catalogue;
        // The marker and an NPK are written for each row, so the rows differ in nothing but the
        // version and the outcome depends on that alone.
        WriteFile(PackageDir(name) / "Replace_Tool" / "KZReplaceTool.exe", "marker");
        WriteFile(PackageDir(name) / "Replace_Tool" / "Replace_Files" / "a.NPK", "npk");
        // For a null row no file is written at all, which keeps "nothing recorded" apart from a
        // file that is empty.
        if (row.recorded) WriteFile(PackageDir(name) / CPackageStore::kVersionFile, row.recorded);
    }
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();
    // Two of the five rows are reused, so the counter stops at 1 + 2 = 3. The other three stay
    // queued in the idle engine and the owner is not called.
    pump->PumpUntil([&] { return installer.m_nCurIndex == 3; });
    std::vector<SeenReport> expected;
    id = 0;
    // Expected reports are built in id order. The names ver1 to ver5 have one digit each, so
    // sorting the real reports by name below gives the same order.
    for (const auto& row : rows) expected.push_back({row.reused ? "17" : "14", "ver" + std::to_string(++id)});
    auto reports = InstallReports();
    std::sort(reports.begin(), reports.end(), [](const SeenReport& a, const SeenReport& b) { return a.detail < b.detail; });
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(idle.task_count(), 3u) << "the three stale packages are downloaded again";
}

TEST_F(InstallTest, CountsStatusLineAndOnlyItsOwnPackages) {
    for (int32_t id = 7; id >= 1; --id) PutPackage(id, "p" + std::to_string(id));
    CPatchInstaller installer(&owner, &view, idle);
    installer.StartInstall();
    // The id is read after StartInstall and handed back with each event, as the engine would do;
    // it is what ties an event to its install.
    const int32_t first = installer.CurrentInstallId();
    EXPECT_EQ(idle.task_count(), 7u);
    // Seven packages are queued and none is finished, so the line shows the starting value 1 of 7.
    EXPECT_EQ(view.LastText(), u"插件下载中...0%(1/7)");
    std::vector<SeenReport> starts;
    for (int id = 1; id <= 7; ++id) starts.push_back({"14", "p" + std::to_string(id)});
    // Reports go out side by side: each queued package is reported once.
    EXPECT_EQ(Sorted(InstallReports()), Sorted(starts));

    installer.OnDownloadProgress(100);
    installer.OnDownloadSuccess(1, first);  // no archive arrived: a failed package, counted all the same
    // The result is not there when OnDownloadSuccess returns: the archive is handled first, and
    // the counter moves while the test pumps.
    ASSERT_TRUE(pump->PumpUntil([&] { return installer.m_nCurIndex == 2; }));
    EXPECT_EQ(view.LastText(), u"插件下载中...100%(2/7)");
    ASSERT_EQ(installer.Failures().size(), 1u);
    EXPECT_EQ(installer.Failures()[0].name, "p1");
    EXPECT_EQ(installer.Failures()[0].cause, "damaged archive");
    // Progress changes the percentage alone; the count in brackets stays at 2.
    installer.OnDownloadProgress(47);
    EXPECT_EQ(view.LastText(), u"插件下载中...47%(2/7)");
    EXPECT_EQ(view.values.back(), 47);
    EXPECT_TRUE(view.lookups.back());
    // There is no archive to handle for id 999, so the counter goes from 2 to 3 within the call
    // and the next line can check it without pumping.
    installer.OnDownloadSuccess(999, first);  // not a download of ours: only the count moves
    EXPECT_EQ(view.LastText(), u"插件下载中...47%(3/7)");
    // Seven reports of code 14 and one of code 18 for p1 make eight.
    ASSERT_TRUE(WaitForReports(8));
    const auto reports = InstallReports();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), SeenReport{"18", "p1"}), 1)
        << "a failed package is reported once, as failed";
    EXPECT_EQ(std::count(reports.begin(), reports.end(), SeenReport{"17", "p1"}), 0);

    // A second install starts from 0% again, and the first one's events do not count for it.
    installer.StartInstall();
    // The event names a package of the running install but carries the old install's id. The id
    // decides, so it must be dropped.
    installer.OnDownloadSuccess(2, first);
    // A counter that should not move is checked after pumping for a while, since a wrongly
    // accepted event would show only then.
    pump->PumpFor(200);
    EXPECT_EQ(installer.m_nCurIndex, 1u);
    EXPECT_EQ(view.LastText(), u"插件下载中...0%(1/7)");
    // The same package with the current id is accepted, which shows that the event above was
    // turned away for its id and not for the package.
    installer.OnDownloadSuccess(2, installer.CurrentInstallId());
    ASSERT_TRUE(pump->PumpUntil([&] { return installer.m_nCurIndex == 2; }));
    // The percentage is 0 and not the 47 of the first install, as StartInstall reset it and no
    // progress has come in since.
    EXPECT_EQ(view.LastText(), u"插件下载中...0%(2/7)");
    // In both installs some of the seven packages are still open, so the owner has heard nothing.
    EXPECT_TRUE(owner.calls.empty());
}

// Serves `entries` as package `name` and selects it.
class ArchiveInstallTest : public InstallTest {
protected:
    // Puts an archive where the service looks for it and adds the package with a matching URL, so
    // the next StartInstall downloads it. An empty entry list gives a file that is no zip at all.
    // The return type has to be void because ASSERT_TRUE leaves the function with a plain return.
    void ServePackage(int32_t id, const std::string& name, const std::vector<TestZipEntry>& entries) {
        const fs::path file = s_service->dataDir() / "files" / "packages" / (name + ".zip");
        if (entries.empty()) WriteFile(file, "garbage, not a zip");
        else ASSERT_TRUE(WriteTestZip(file, entries));
        PutPackage(id, name, s_service->Settings().catalogue_url + "/files/packages/" + name + ".zip");
    }
};

TEST_F(ArchiveInstallTest, OnlyWholePackagesAreDeliveredAndTheStoreKeepsItsState) {
    // The marker is the file that makes a stored package count as complete; without it the store
    // does not reuse the folder.
    const TestZipEntry marker{"Replace_Tool/KZReplaceTool.exe", "m"};
    // Each bad row with entries also holds a good a.NPK, and the refused name comes last. An
    // extractor that wrote as it went would have put a.NPK in place before meeting the bad name.
    struct Row {
        const char* label;
        std::vector<TestZipEntry> entries;  // empty: garbage bytes instead of a zip
        const char* cause;                  // null: delivered
    } rows[] = {
        {"good", {marker, {"Replace_Tool/Replace_Files/a.NPK", "new"}}, nullptr},
        {"parent segment", {marker, {"Replace_Tool/Replace_Files/a.NPK", "a"}, {"../../escape.NPK", "evil"}},
         "refused entry name in the archive"},
        {"absolute", {marker, {"Replace_Tool/Replace_Files/a.NPK", "a"}, {"/escape.NPK", "evil"}},
         "refused entry name in the archive"},
        {"drive letter", {{"Replace_Tool/Replace_Files/a.NPK", "a"}, {"C:\\escape.NPK", "evil"}},
         "refused entry name in the archive"},
        {"not a zip", {}, "damaged archive"},
    };
    int32_t id = 100;
    for (const Row& row : rows) {
        const std::string name = "zip" + std::to_string(++id);
        // Ids run from 101 to 105. The folder prepared below gets an NPK but no marker, so it is
        // not reused and each row goes through a download.
        ServePackage(id, name, row.entries);
        // The earlier, complete package (read-only files too) must survive a failed update.
        WriteFile(PackageDir(name) / "Replace_Tool" / "Replace_Files" / "a.NPK", "old");
        ::chmod((PackageDir(name) / "Replace_Tool" / "Replace_Files" / "a.NPK").c_str(), 0444);
    }
    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();
    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"}) << "failed packages end the install too";

    // The counter is set back so that the second loop meets the rows under the same ids and names
    // as the first.
    id = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string name = "zip" + std::to_string(++id);
        const auto& failures = installer.Failures();
        // The failure is found by id, since the order in which the packages fail is not fixed.
        auto failed = std::find_if(failures.begin(), failures.end(), [&](const auto& f) { return f.toolInfoId == id; });
        if (!row.cause) {
            EXPECT_EQ(failed, failures.end());
            EXPECT_EQ(FileNames(OutputDir(name)), std::vector<std::string>{"a.NPK"});
            // The content tells the two apart: "old" was in the store before, "new" came with the
            // archive, so the update really replaced a read-only file.
            EXPECT_EQ(ReadFile(OutputDir(name) / "a.NPK"), "new");
            EXPECT_EQ(ReadFile(PackageDir(name) / CPackageStore::kVersionFile), "") << "the version is recorded";
            continue;
        }
        ASSERT_NE(failed, failures.end());
        EXPECT_EQ(failed->cause, row.cause);
        EXPECT_TRUE(FileNames(OutputDir(name)).empty()) << "nothing of a failed package is delivered";
        // For a failed row the former content must still be there, which shows that the new
        // archive was not unpacked over the existing folder.
        EXPECT_EQ(ReadFile(PackageDir(name) / "Replace_Tool" / "Replace_Files" / "a.NPK"), "old");
        EXPECT_FALSE(fs::exists(PackageDir(name) / "Replace_Tool" / "KZReplaceTool.exe")) << "no marker, no reuse";
    }
    const auto reports = InstallReports();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), SeenReport{"17", "zip101"}), 1);
    // Five rows less the good one leave four failures, each reported with code 18.
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const SeenReport& r) { return r.code == "18"; }), 4);
    // The walk covers the whole temporary folder, so a file that escaped by ".." into a
    // neighbouring folder is found too. Of the names with ".kz-" in them, only lock files and the
    // version file may remain.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename(), "escape.NPK") << entry.path();
        const std::string leaf = entry.path().filename().string();
        EXPECT_TRUE(leaf.find(".kz-") == std::string::npos || leaf.ends_with(".kz-lock") || leaf == CPackageStore::kVersionFile)
            << "a leftover: " << entry.path();
    }
    EXPECT_FALSE(fs::exists("/escape.NPK"));
}

TEST_F(ArchiveInstallTest, DamagedEntriesFailTheirPackage) {
    // A stored entry whose bytes were changed after the CRC was written, and an
    // archive cut short: neither may deliver a byte.
    TestZipEntry stored{"Replace_Tool/Replace_Files/a.NPK", std::string(4096, 'a')};
    // Stored means uncompressed: the run of 'a' then appears as it is in the archive, so it can be
    // found and altered without touching a header.
    stored.stored = true;
    ServePackage(201, "crc201", {{"Replace_Tool/KZReplaceTool.exe", "m"}, stored});
    const fs::path crcFile = s_service->dataDir() / "files" / "packages" / "crc201.zip";
    std::string bytes = ReadFile(crcFile);
    // A run of 64 is long enough to miss the single letters in the headers. The changed byte lies
    // 100 further on, well inside the 4096 bytes of content, and the recorded CRC stays as it was.
    size_t at = bytes.find(std::string(64, 'a'));
    ASSERT_NE(at, std::string::npos) << "the entry is stored uncompressed";
    bytes[at + 100] = 'b';
    WriteFile(crcFile, bytes);
    // The content must not compress: 200000 zeros would shrink to far less than 100000 bytes and
    // the cut below would take nothing away.
    std::string noise(200000, '\0');
    uint32_t seed = 1;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    ServePackage(202, "cut202", {{"Replace_Tool/KZReplaceTool.exe", "m"}, {"Replace_Tool/Replace_Files/b.NPK", noise}});
    const fs::path cutFile = s_service->dataDir() / "files" / "packages" / "cut202.zip";
    // About half of the archive is left. A zip keeps its central directory at the end, so the list
    // of entries is lost along with the rest of the data.
    WriteFile(cutFile, ReadFile(cutFile).substr(0, 100000));

    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    installer.StartInstall();
    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    for (const auto& failed : installer.Failures()) EXPECT_EQ(failed.cause, "damaged archive") << failed.name;
    ASSERT_EQ(installer.Failures().size(), 2u) << (installer.Delivered().empty() ? 0 : installer.Delivered()[0]);
    EXPECT_TRUE(FileNames(OutputDir("crc201")).empty());
    EXPECT_TRUE(FileNames(OutputDir("cut202")).empty());
    // No earlier package was put in the store here, so a failed first install must not leave a
    // folder behind.
    EXPECT_FALSE(fs::exists(PackageDir("crc201")));
}

// Repeatable bytes that hardly compress. The seed is stepped modulo 2^32 and bits 16 to 23 become
// the next byte: from seed 1 the first step gives 1103527590, shifted right by 16 that is 16838,
// and its low byte is 198. The same seed gives the same bytes, so different files need different
// seeds.
std::string Noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return bytes;
}

TEST_F(ArchiveInstallTest, PackagesBeyondTheLimitsFailWithTheirCauseAndLeaveNothing) {
    // The limits are lowered before the engine and the installer are made, so that small archives
    // are enough to cross them.
    machine->ChangeSettings([](platform::Settings& s) {
        s.max_unpacked_mb = "1";
        s.max_package_entries = "20";
    });
    const TestZipEntry marker{"Replace_Tool/KZReplaceTool.exe", "m"};
    const std::string npkDir = "Replace_Tool/Replace_Files/";
    std::vector<TestZipEntry> many = {marker};
    // With the marker this makes 26 entries against a limit of 20, while the unpacked size stays
    // tiny, so the entry count alone can be the cause.
    for (int i = 0; i < 25; ++i) many.push_back({npkDir + std::to_string(i) + ".NPK", "x"});
    std::vector<TestZipEntry> zip64 = {marker, {npkDir + "a.NPK", Noise(5000, 1)}};
    for (TestZipEntry& entry : zip64) entry.zip64 = true;
    // Each failing row is built for one cause. The bomb's 8 MiB of zeros also exceed the 1 MB
    // limit, yet the ratio is the cause expected. The large row has two files of 600000 bytes,
    // each below 1048576 but 1200000 together, so the limit holds for the sum. The two zip64 rows
    // are legal archives and must be delivered.
    struct Row {
        const char* name;
        std::vector<TestZipEntry> entries;
        const char* cause;  // null: delivered
    } rows[] = {
        {"bomb", {marker, {npkDir + "zeros.NPK", std::string(8 << 20, '\0')}},
         "an entry inflates more than 200 times: likely a zip bomb"},
        {"large", {marker, {npkDir + "a.NPK", Noise(600000, 2)}, {npkDir + "b.NPK", Noise(600000, 3)}},
         "the package unpacks to more than 1 MB (max_unpacked_mb)"},
        {"many", many, "the package has more than 20 entries (max_package_entries)"},
        {"cased", {marker, {npkDir + "Skin.NPK", "a"}, {npkDir + "SKIN.NPK", "b"}},
         "NPK names that differ only in letter case: Replace_Tool/Replace_Files/Skin.NPK and "
         "Replace_Tool/Replace_Files/SKIN.NPK"},
        {"zip64", zip64, nullptr},
        {"zip64fz", {marker, {npkDir + "b.NPK", "b"}}, nullptr},
    };
    int32_t id = 300;
    // Ids 301 to 306 in row order. The order matters: the archive of zip64fz is written again
    // below from rows[5], so a row added before it would shift that index.
    for (const Row& row : rows) ServePackage(++id, row.name, row.entries);
    // The central directory's sizes and offsets in the zip64 field, as zip -fz writes them.
    ASSERT_TRUE(WriteZip64TestZip(s_service->dataDir() / "files" / "packages" / "zip64fz.zip", rows[5].entries, true));
    // Names that would carry terminal commands into a folder name.
    const std::string hostileNames[] = {"osc\x1b]0;title\x07", "csi\xc2\x9b" "31m", "tab\tname", "del\x7f"};
    // These packages get no archive and no URL, since the name itself must be enough to refuse
    // them.
    for (const std::string& name : hostileNames) PutPackage(++id, name);
    const fs::path store = NativePath(CAppData::GetInstance().m_strModDir);
    const fs::path output = NativePath(CAppData::GetInstance().m_strDnfModDir);
    // The output folder is listed before the install so that the end state can be compared with it
    // and not with an assumed empty folder.
    const std::vector<std::string> outputBefore = FileNames(output);

    CDownloadModule engine;
    engine.start();
    CPatchInstaller installer(&owner, &view, engine);
    Connect(installer);
    // The counter is read after the archives have been prepared, so the difference taken later
    // covers the install and not the setup.
    const uint64_t before = BytesWritten();
    installer.StartInstall();
    ASSERT_TRUE(pump->PumpUntil([&] { return !owner.calls.empty(); }));
    const uint64_t written = BytesWritten() - before;
    EXPECT_EQ(owner.calls, std::vector<std::string>{"finish"});

    std::map<std::string, std::string> causes;
    for (const auto& failed : installer.Failures()) causes[failed.name] = failed.cause;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.cause) {
            // count() does not add the name, which keeps the map's size right for the total
            // checked after the loop.
            EXPECT_EQ(causes.count(row.name), 0u) << causes[row.name];
            EXPECT_EQ(FileNames(OutputDir(row.name)).size(), 1u);
            continue;
        }
        EXPECT_EQ(causes[row.name], row.cause);
        EXPECT_FALSE(fs::exists(OutputDir(row.name))) << "the output folder is as before";
        EXPECT_FALSE(fs::exists(PackageDir(row.name)));
        // A lock file named after the package may stay in the store; any other leaf containing the
        // package's name counts as a leftover.
        for (const std::string& leaf : FileNames(store))
            EXPECT_TRUE(leaf.find(row.name) == std::string::npos || leaf == "." + std::string(row.name) + ".kz-lock")
                << "a leftover in the store: " << leaf;
    }
    for (const std::string& name : hostileNames) EXPECT_EQ(causes[name], "refused package name");
    // Four failing rows and four refused names make eight. A failure of either zip64 row would
    // make it more.
    EXPECT_EQ(causes.size(), 8u);
    std::vector<std::string> outputAfter = FileNames(output);
    // Both delivered packages begin with "zip64", so one prefix takes them out and the rest must
    // equal the listing from before.
    outputAfter.erase(std::remove_if(outputAfter.begin(), outputAfter.end(),
                                     [](const std::string& leaf) { return leaf.starts_with("zip64"); }),
                      outputAfter.end());
    EXPECT_EQ(outputAfter, outputBefore) << "only the delivered packages reached the output folder";
    for (const std::string& leaf : FileNames(store)) EXPECT_EQ(leaf.find_first_of("\x07\x1b\t\x7f"), std::string::npos);
    // Peak disk: the archives, written twice here (the service's sockets count
    // too), and at most the 1 MiB limit unpacked; never the 8 MiB of the bomb.
    uint64_t archives = 0;
    // Only the archives of the rows are added up, as the service's folder can hold other packages
    // that this install does not download.
    for (const auto& entry : fs::directory_iterator(s_service->dataDir() / "files" / "packages"))
        for (const Row& row : rows)
            if (entry.path().filename() == std::string(row.name) + ".zip") archives += entry.file_size();
    // The large row's 1.2 MB of noise makes up nearly all of the archives, so the bound is near
    // 3.5 MB. Unpacking the bomb would write more than 8 MB and break it.
    EXPECT_LT(written, 2 * archives + (uint64_t{1} << 20));
}

}  // namespace
}  // namespace installtest
