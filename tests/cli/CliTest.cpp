// kzdnfbox-cli end to end: a copy of the program in a temp folder, pointed at
// the stand-in service and at a fixture Wine prefix through KZDNFBOX_* variables.
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "CliProcess.h"
#include "install/TestZip.h"
#include "support/SmallDisk.h"
#include "service/CatalogueModel.h"
#include "service/StandInService.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

// The report lines' code (field 11) and detail (field 13).
struct Report {
    // Together with the detail this is enough to tell reports apart: {18, "kz_1004"} is the
    // failure of that package.
    int code;
    std::string detail;
    bool operator==(const Report&) const = default;
};

// Googletest finds this operator and uses it in failure messages, which then read 18:kz_1004
// instead of a dump of bytes.
std::ostream& operator<<(std::ostream& os, const Report& r) { return os << r.code << ":" << r.detail; }

// Takes the name by value because it changes its copy to upper case, so "a.npk" counts as well.
// The length check comes first: for a shorter name size() - 4 would wrap around.
bool HasNpkExtension(std::string name) {
    if (name.size() < 4) return false;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name.compare(name.size() - 4, 4, ".NPK") == 0;
}

// The NPK files a package archive carries under Replace_Tool/Replace_Files/.
std::set<std::string> NpkNamesIn(const fs::path& zip) {
    // An archive that cannot be opened gives an empty set, the same as one without NPK files, so
    // callers have to check for empty before they compare.
    std::set<std::string> names;
    unzFile file = unzOpen64(zip.c_str());
    if (!file) return names;
    const std::string folder = "Replace_Tool/Replace_Files/";
    for (int rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
        // Zeroed and offered one byte short, so the name is terminated even when it fills the
        // whole space.
        char name[512] = {};
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(file, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string entry = name;
        // The folder part is cut off, which leaves names that can be compared with FilesIn() of
        // the output folder.
        if (entry.rfind(folder, 0) == 0 && HasNpkExtension(entry)) names.insert(entry.substr(folder.size()));
    }
    unzClose(file);
    return names;
}

std::set<std::string> FilesIn(const fs::path& folder) {
    // Lists one level and counts subfolders too. A missing folder gives an empty set, so "empty"
    // in these tests means that nothing is there, with or without the folder itself.
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

// One game install and one service per test. Run() waits for the program, while Start() hands it
// over still running, for tests that kill it or run two at once. Tests steer the program by
// changing `settings` or the service's faults between runs and then look at the output, the
// folders and the reports that the service recorded.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.Start()) << svc.error();
        fs::create_directories(dir / "bin");
        fs::copy_file(KZ_CLI_EXE, Program());
        // A Wine prefix whose registry names C:\Games\DNF as the game folder.
        fs::create_directories(GameDir() / "ImagePacks2");
        fs::create_directories(dir / "prefix" / "dosdevices");
        fs::create_directory_symlink("../drive_c", dir / "prefix" / "dosdevices" / "c:");
        WriteFile(dir / "prefix" / "user.reg",
                  "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Tencent\\\\DNF] 1\n"
                  "\"InstallPath\"=\"C:\\\\Games\\\\DNF\"\n");
        // Taken from the service after it has started, then pointed at this test's prefix and
        // registry file. Later changes to this member affect the next run.
        settings = svc.Settings();
        settings.wineprefix = (dir / "prefix").string();
        settings.registry_file = (dir / "own.reg").string();
    }
    fs::path Program() const { return dir / "bin" / "kzdnfbox-cli"; }
    fs::path GameDir() const { return dir / "prefix" / "drive_c" / "Games" / "DNF"; }
    fs::path OutputDir() const { return dir / "bin" / "KZTM Files" / "dnf_mod"; }

    ProcessResult Run(const std::vector<std::string>& args) { return RunProcess(Program(), args, Environment(), dir.path()); }
    StartedProcess Start(const std::vector<std::string>& args, const std::string& tag) {
        return StartProcess(Program(), args, Environment(), dir.path(), tag);
    }
    // Built anew from `settings` at each call, so a test can change a field between two runs. A
    // key such as group_url is passed as KZDNFBOX_GROUP_URL.
    std::map<std::string, std::string> Environment() {
        std::map<std::string, std::string> env = {
            {"HOME", (dir / "home").string()},         {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_DATA_HOME", (dir / "data").string()}, {"PATH", "/usr/bin:/bin"},
            {"LANG", "C.UTF-8"},
        };
        for (const std::string& key : platform::Settings::Keys()) {
            std::string upper = key;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            env["KZDNFBOX_" + upper] = *settings.Field(key);
        }
        return env;
    }
    std::vector<Report> Reports() const {
        std::vector<Report> reports;
        for (const auto& recorded : svc.Reports()) {
            std::vector<std::string> fields;
            size_t start = 0;
            // A field is taken only when a tab ends it; text behind the last tab is not counted. A
            // record needs exactly 17 such fields to be kept, so the indexes 10 and 12 below are
            // always in range.
            for (size_t tab; (tab = recorded.body.find('\t', start)) != std::string::npos; start = tab + 1)
                fields.push_back(recorded.body.substr(start, tab - start));
            if (fields.size() == 17) reports.push_back({std::stoi(fields[10]), fields[12]});
        }
        return reports;
    }
    std::vector<int> ReportCodes() const {
        std::vector<int> codes;
        for (const Report& r : Reports()) codes.push_back(r.code);
        return codes;
    }
    // The codes from the `from`th report on, sorted: one run's reports go out
    // side by side and arrive in any order.
    std::vector<int> SortedCodesFrom(size_t from) const {
        std::vector<int> codes = ReportCodes();
        // The cap makes a `from` beyond the end harmless: with 5 asked and 3 reports there, all 3
        // are erased and the result is empty.
        codes.erase(codes.begin(), codes.begin() + static_cast<long>(std::min(from, codes.size())));
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    service::testing::RunningService svc;
    testsupport::TempDir dir;
    platform::Settings settings;
};

TEST_F(Cli, ListsTheAdmittedTags) {
    ProcessResult r = Run({"tags"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("46  鬼剑士"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("71  缔造者"), std::string::npos);
    EXPECT_EQ(r.out.find("外传补丁"), std::string::npos) << "tag 60 is not admitted";
    EXPECT_EQ(r.out.find("旧版补丁"), std::string::npos) << "tag type 3 is dropped";
    EXPECT_EQ(r.err, "") << "diagnostic lines stay quiet without --verbose";
}

TEST_F(Cli, ShowsAPageByTabCaptionOrSearchAndReportsLikeTheWindow) {
    ProcessResult tab = Run({"page", "--tab", "鬼剑士"});
    ASSERT_EQ(tab.exitCode, 0) << tab.err;
    EXPECT_NE(tab.out.find("page 1 of 1, tag 46"), std::string::npos) << tab.out;
    // The blanks on both sides belong to the search, so that an id is found as a column of its own
    // and not inside a longer number.
    for (const char* id : {"1017", "1018", "1019", "1020"}) EXPECT_NE(tab.out.find(std::string("  ") + id + "  "), std::string::npos) << id;

    ProcessResult all = Run({"page", "--page", "2"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_NE(all.out.find("page 2 of "), std::string::npos) << all.out;

    ProcessResult search = Run({"page", "--search", "鬼剑士"});
    ASSERT_EQ(search.exitCode, 0) << search.err;
    EXPECT_NE(search.out.find("1017"), std::string::npos) << search.out;

    ProcessResult nothing = Run({"page", "--tag", "46", "--search", "no such patch"});
    ASSERT_EQ(nothing.exitCode, 0);
    EXPECT_NE(nothing.out.find("(no tools)"), std::string::npos) << nothing.out;

    // Four runs, three reports: turning to page 2 sends none, and a search within a tag sends only
    // that of the search. The order can be compared because each run has ended before the next
    // begins.
    EXPECT_EQ(Reports(), (std::vector<Report>{{19, "鬼剑士"}, {12, "鬼剑士"}, {12, "no such patch"}}));
}

TEST_F(Cli, AppliesASelectionEndToEndAndReusesPresentPackages) {
    const std::vector<int> ids = {1010, 1003, 1007};
    ProcessResult first = Run({"apply", "1010,1003,1007"});
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    for (int id : ids) {
        // The package 1007 unpacks into a folder with a different name than its archive, which is
        // still kz_1007.zip. The folder name can therefore not be worked out from the id alone.
        std::string name = id == 1007 ? "补丁包_1007" : "kz_" + std::to_string(id);
        std::set<std::string> expected = NpkNamesIn(svc.dataDir() / "files" / "packages" / ("kz_" + std::to_string(id) + ".zip"));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(FilesIn(OutputDir() / name), expected) << name;
        EXPECT_NE(first.out.find((OutputDir() / name).string()), std::string::npos) << "tells where the files are";
        // The downloaded archive must be gone once its content is in place.
        EXPECT_FALSE(fs::exists(dir / "bin" / "KZTM Files" / "dnf_files" / "mod" / name / (name + ".zip")));
    }
    EXPECT_NE(first.out.find("ImagePacks2"), std::string::npos);
    std::vector<int> firstCodes = ReportCodes();
    // A multiset, because the reports of three packages arrive interleaved; only how often each
    // code occurs is fixed.
    std::multiset<int> codes(firstCodes.begin(), firstCodes.end());
    EXPECT_EQ(codes.count(1), 3u) << "patch on";
    EXPECT_EQ(codes.count(14), 3u) << "download start";
    EXPECT_EQ(codes.count(17), 3u) << "install result";

    ProcessResult second = Run({"apply", "1003"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Compared with the first run, code 14 is missing: the package is already in the store and
    // nothing is fetched for it.
    EXPECT_EQ(SortedCodesFrom(firstCodes.size()), (std::vector<int>{1, 17})) << "present: no download";
}

TEST_F(Cli, FailedPackagesExitNonZeroWithOneLinePerCause) {
    ASSERT_TRUE(svc.SetFault("cut@/files/packages/kz_1004.zip"));
    ASSERT_TRUE(svc.SetFault("error500@/files/packages/kz_1006.zip"));
    // The good package stands between the two bad ones, so it has to survive a failure before it
    // and one after it.
    ProcessResult r = Run({"apply", "1004,1003,1006"});
    EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
    EXPECT_NE(r.err.find("failed: kz_1004: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("failed: kz_1006: the service answered HTTP status 500\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("failed: kz_1003"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("ImagePacks2"), std::string::npos) << "no success message";
    std::vector<Report> reports = Reports();
    for (const char* name : {"kz_1004", "kz_1006"}) {
        // A failed package reports 18 exactly once and never 17, which is kept for packages that
        // were installed.
        EXPECT_EQ(std::count(reports.begin(), reports.end(), Report{18, name}), 1) << name;
        EXPECT_EQ(std::count(reports.begin(), reports.end(), Report{17, name}), 0) << name;
        EXPECT_TRUE(FilesIn(OutputDir() / name).empty()) << "no NPK of a failed package appears";
    }
    EXPECT_NE(std::find(reports.begin(), reports.end(), Report{17, "kz_1003"}), reports.end());
    EXPECT_FALSE(FilesIn(OutputDir() / "kz_1003").empty()) << "the good package is still installed";
}

TEST_F(Cli, RefusesBadSelectionsWithTheirOwnExitCodes) {
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } rows[] = {
        {{"apply"}, 5, "nothing selected"},
        {{"apply", "1001,,2"}, 2, "tool ids joined"},
        {{"apply", "1001,99999"}, 10, "not in the catalogue: 99999"},
        {{"apply", "1001,1002"}, 10, "1002"},  // 1001 names 1002 in its conflicts
        {{"frobnicate"}, 2, "unknown command"},
        {{"clear", "--force"}, 2, "unexpected argument"},
    };
    for (const Row& row : rows) {
        ProcessResult r = Run(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
    // Has to stand before the last run, which succeeds and would add reports of its own.
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Run({"apply", "1002,1001"}).exitCode, 0) << "the rule looks one way only";
}

TEST_F(Cli, RefusesToApplyWhileTheGameRuns) {
    // A copy of sleep under this name gives a real process that looks like the game. Its 30
    // seconds are an upper limit, should the test end before the kill.
    fs::copy_file("/bin/sleep", dir / "DNF.exe");
    std::string program = (dir / "DNF.exe").string(), seconds = "30";
    char* argv[] = {program.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    ProcessResult r = Run({"apply", "1003"});
    // Ended and reaped before the checks, so the process is gone whatever they find.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_NE(r.err.find("DNF.exe"), std::string::npos);
    EXPECT_FALSE(fs::exists(OutputDir() / "kz_1003"));
}

TEST_F(Cli, UnreachableServiceIsAClearFailure) {
    // Nothing is expected to listen on port 1 of the local machine, so the connection is refused
    // at once and no timeout has to pass.
    settings.catalogue_url = "https://127.0.0.1:1";
    for (std::vector<std::string> args : {std::vector<std::string>{"tags"}, {"page"}, {"apply", "1003"}}) {
        ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 3) << args[0];
        EXPECT_NE(r.err.find("cannot be reached"), std::string::npos) << r.err;
    }
    settings.catalogue_url = "";
    // An empty address ends with the same code as a service that does not answer.
    EXPECT_EQ(Run({"tags"}).exitCode, 3);
}

TEST_F(Cli, ClearsOnlyWithConfirmationAndOnlyPrefixedNpkFiles) {
    fs::path packs = GameDir() / "ImagePacks2";
    // The names cover both halves of the rule. The prefix is matched by case, so !!!kz_b.NPK
    // stays; the extension is not, so !!!KZ_d.npk goes.
    for (const char* name : {"!!!KZ_a.NPK", "!!!kz_b.NPK", "sprite_c.NPK", "!!!KZ_d.npk", "!!!KZ_e.txt"})
        WriteFile(packs / name, "x");
    fs::create_directories(packs / "!!!KZ_folder.NPK");

    ProcessResult declined = Run({"clear"});
    EXPECT_EQ(declined.exitCode, 9) << declined.err;
    EXPECT_NE(declined.out.find("!!!KZ_a.NPK"), std::string::npos) << "lists what it would delete";
    // Five files and the folder made above: declining has deleted nothing.
    EXPECT_EQ(FilesIn(packs).size(), 6u);
    EXPECT_EQ(SortedCodesFrom(0), (std::vector<int>{1008, 1010}));

    ProcessResult accepted = Run({"clear", "--yes"});
    EXPECT_EQ(accepted.exitCode, 11) << "the prefixed folder cannot be deleted";
    // Only !!!KZ_a.NPK and !!!KZ_d.npk are gone. The folder that fits the pattern makes the run
    // fail, but it does not keep the files from being deleted.
    EXPECT_EQ(FilesIn(packs), (std::set<std::string>{"!!!kz_b.NPK", "sprite_c.NPK", "!!!KZ_e.txt", "!!!KZ_folder.NPK"}));
    // The declined run left two reports, so counting starts at 2. Confirming gives 1009 where
    // declining gave 1010.
    EXPECT_EQ(SortedCodesFrom(2), (std::vector<int>{11, 1008, 1009}));

    fs::remove(packs / "!!!KZ_folder.NPK");
    ProcessResult again = Run({"clear", "--yes"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

TEST_F(Cli, InfoShowsFoldersGameFolderAndMachineKind) {
    ProcessResult r = Run({"info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("NPK output:     " + OutputDir().string() + "/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("game folder:    " + GameDir().string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cafe client:    no"), std::string::npos);
    // Even a command that only shows things sets up the program's folders.
    EXPECT_TRUE(fs::is_directory(dir / "bin" / "KZTM Files" / "dnf_files" / "icon"));
}

// A package large enough that a test can catch its extraction in the act:
// served in the place of kz_1009's archive. Returns the entries' bytes by name.
std::map<std::string, std::string> ServeLargePackage(const fs::path& dataDir, size_t npkCount, size_t npkBytes) {
    std::map<std::string, std::string> npks;
    // The marker comes first in the archive. A program that extracted straight into the final
    // folder would thus have it in place long before the large files are complete.
    std::vector<TestZipEntry> entries = {{"Replace_Tool/KZReplaceTool.exe", "marker"}};
    uint32_t seed = 7;
    for (size_t i = 0; i < npkCount; ++i) {
        std::string bytes(npkBytes, '\0');
        // A fixed seed gives the same bytes in every run. The unsigned arithmetic wraps by design,
        // and the shift takes the upper bits because the lowest ones of such a generator repeat
        // quickly.
        for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
        const std::string name = "!!!KZ_big" + std::to_string(i) + ".NPK";
        TestZipEntry entry{"Replace_Tool/Replace_Files/" + name, bytes};
        // Stored without compression, so the archive is about as large as its content: 8 files of
        // 8 MiB make a download of a good 64 MiB.
        entry.stored = true;
        entries.push_back(entry);
        npks[name] = bytes;
    }
    WriteTestZip(dataDir / "files" / "packages" / "kz_1009.zip", entries);
    return npks;
}

void ExpectDelivered(const fs::path& folder, const std::map<std::string, std::string>& npks) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : npks) {
        names.insert(name);
        // Compared inside EXPECT_TRUE so that a mismatch prints the name and not megabytes of
        // binary data.
        EXPECT_TRUE(testsupport::ReadFile(folder / name) == bytes) << name << " differs from the archive's entry";
    }
    // The folder must hold these names and no others, so a leftover fails just like a missing
    // file.
    EXPECT_EQ(FilesIn(folder), names);
}

TEST_F(Cli, KilledInTheMiddleOfExtractingThenAppliedAgain) {
    const auto npks = ServeLargePackage(svc.dataDir(), 8, 8 * 1024 * 1024);
    const fs::path store = dir / "bin" / "KZTM Files" / "dnf_files" / "mod";
    bool caught = false;
    // Catching the extraction is a race with the program, so it gets up to five tries.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        StartedProcess cli = Start({"apply", "1009"}, "killed");
        // A failed start leaves the pid at -1, and kill() with -1 would signal every process the
        // user is allowed to signal. The test must stop here in that case.
        ASSERT_GT(cli.pid, 0);
        // Waits for a hidden extraction folder (of the unpacking while the
        // bytes arrive, or of the extraction after), then kills without warning.
        for (int i = 0; i < 20000 && !caught; ++i) {
            for (const auto& name : FilesIn(store))
                if ((name.find(".kz-new-") != std::string::npos || name.find(".kz-unpack-") != std::string::npos) &&
                    !FilesIn(store / name).empty())
                    caught = true;
            // Up to 20000 rounds with a pause of half a millisecond give each try at least ten
            // seconds.
            if (!caught) usleep(500);
            int status = 0;
            if (!caught && waitpid(cli.pid, &status, WNOHANG) == cli.pid) break;
        }
        kill(cli.pid, SIGKILL);
        WaitForProcess(cli);
        if (caught) {
            EXPECT_FALSE(fs::exists(store / "kz_1009" / "Replace_Tool" / "KZReplaceTool.exe"))
                << "a half-extracted package never carries the marker";
        } else {
            // This try came too late and the package may be complete. Without removing it, the
            // next run would reuse it and there would be no extraction left to catch.
            fs::remove_all(store / "kz_1009");
            fs::remove_all(OutputDir() / "kz_1009");
        }
    }
    ASSERT_TRUE(caught) << "the extraction was never caught in the act";
    // The second run finds whatever the killed one left behind and has to deliver the full package
    // all the same.
    ProcessResult again = Run({"apply", "1009"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    ExpectDelivered(OutputDir() / "kz_1009", npks);
    for (const auto& name : FilesIn(store))
        EXPECT_TRUE(name.find(".kz-") == std::string::npos || name.ends_with(".kz-lock")) << "a leftover: " << name;
}

TEST_F(Cli, TwoProgramsApplyingTheSamePackageTakeTurns) {
    const auto npks = ServeLargePackage(svc.dataDir(), 4, 4 * 1024 * 1024);
    // Neither start waits, so both programs want kz_1009 at about the same time. The different
    // tags keep their output files apart.
    StartedProcess first = Start({"apply", "1009,1003"}, "first");
    StartedProcess second = Start({"apply", "1009"}, "second");
    ProcessResult a = WaitForProcess(first), b = WaitForProcess(second);
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.err;
    // Whichever program was first, the result has to be one complete copy with nothing doubled or
    // missing.
    ExpectDelivered(OutputDir() / "kz_1009", npks);
    for (const auto& name : FilesIn(dir / "bin" / "KZTM Files" / "dnf_files" / "mod"))
        EXPECT_TRUE(name.find(".kz-") == std::string::npos || name.ends_with(".kz-lock")) << "a leftover: " << name;
}

TEST_F(Cli, AFullDiskFailsThePackageAndDeliversNothingHalfMade) {
    // Three files of 1 MiB, stored, so the archive and its content take about 3 MiB each. A store
    // of 4 MiB holds one of them but not both, and an output disk of 2 MiB cannot take the copies.
    ServeLargePackage(svc.dataDir(), 3, 1024 * 1024);
    // The store fits the archive but not its extraction; the output folder not the copies.
    for (auto [where, size] : {std::pair{"dnf_files/mod", 4 * 1024 * 1024}, {"dnf_mod", 2 * 1024 * 1024}}) {
        SCOPED_TRACE(where);
        testsupport::SmallDisk disk(static_cast<size_t>(size));
        if (!disk.available()) GTEST_SKIP() << disk.why();
        const fs::path kztm = dir / "bin" / "KZTM Files";
        // Cleared so that the link can take the folder's place and no package from the first pass
        // is reused in the second.
        fs::remove_all(kztm);
        fs::create_directories(kztm / "dnf_files");
        // The package store, then the output folder, lives on the small disk.
        fs::create_directory_symlink(disk.path(), kztm / where);
        ProcessResult r = Run({"apply", "1009,1003"});
        EXPECT_EQ(r.exitCode, 7) << r.err;
        // The room is measured before a byte is written, so the cause is the measured one.
        EXPECT_NE(r.err.find("failed: kz_1009: not enough free space (need "), std::string::npos) << r.err;
        EXPECT_TRUE(FilesIn(OutputDir() / "kz_1009").empty()) << "not one file of the failed package";
        if (std::string(where) == "dnf_files/mod") {
            EXPECT_FALSE(fs::exists(kztm / "dnf_files" / "mod" / "kz_1009" / "Replace_Tool" / "KZReplaceTool.exe"));
        }
        // Removes the link and not what it points to, and does so while the small disk still
        // exists.
        fs::remove_all(kztm);
    }
}

TEST_F(Cli, PageExitsNonZeroWhenTheAnswerIsBroken) {
    ASSERT_TRUE(svc.SetFault("badjson@/front/toolInfo/list"));
    ProcessResult r = Run({"page"});
    // Code 4 stands for an answer that arrived but cannot be used, as opposed to 3 for a service
    // that cannot be reached.
    EXPECT_EQ(r.exitCode, 4) << r.out << r.err;
    EXPECT_NE(r.err.find("no usable page"), std::string::npos) << r.err;
}

TEST_F(Cli, CatalogueNamesCarryingTerminalCommandsArePrintedAsText) {
    // The demo catalogue with commands in a tool name and a tag caption, from a second service.
    service::CatalogueModel model;
    std::string error;
    ASSERT_TRUE(service::LoadCatalogue(svc.dataDir() / "catalogue.json", model, error)) << error;
    // The literal is split after \x07 because a hex escape takes in every hex digit that follows:
    // the c of "clear" would otherwise become part of it.
    for (service::ToolRecord& tool : model.tools)
        if (tool.toolInfoId == 1017) tool.toolName = "title\x1b]0;owned\x07" "clear\x1b[2J\x1b[31mred";
    for (service::TagRecord& tag : model.tags)
        if (tag.tagId == 46) tag.tagName = "鬼剑士\x1b[8mhidden\nline";
    testsupport::TempDir data;
    ASSERT_TRUE(service::SaveCatalogue(data / "catalogue.json", model));
    // Starts from the running service's configuration and replaces what must not be shared: the
    // data folder, the port, where 0 lets the system pick a free one, and the report log.
    service::ServiceConfig config = svc.server().config();
    config.dataDir = data.path();
    config.port = 0;
    config.gamePathPort = -1;
    config.reportLog.clear();
    config.publicOrigin.clear();
    service::StandInService hostile(config);
    ASSERT_TRUE(hostile.Start(error)) << error;
    // The origin is read only after Start(), since the port is not known before.
    settings.catalogue_url = hostile.origin();

    ProcessResult page = Run({"page", "--tag", "46"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    // The control bytes are expected as visible text: a backslash, an x and two digits for each.
    // The newline in the tag caption below is treated the same way and appears as \x0a.
    EXPECT_NE(page.out.find("  1017  title\\x1b]0;owned\\x07clear\\x1b[2J\\x1b[31mred  "), std::string::npos)
        << page.out;
    ProcessResult tags = Run({"tags"});
    ASSERT_EQ(tags.exitCode, 0) << tags.err;
    EXPECT_NE(tags.out.find("  46  鬼剑士\\x1b[8mhidden\\x0aline\n"), std::string::npos) << tags.out;
    for (const ProcessResult* r : {&page, &tags}) {
        const std::string printed = r->out + r->err;
        // Looks for raw escape, bell and carriage return bytes in both streams. A plain newline is
        // not on the list because the output is made of lines itself.
        EXPECT_EQ(printed.find_first_of("\x1b\x07\r"), std::string::npos) << printed;
    }
}

// The settings as "info" shows them: every key, with its source, the secret
// only as set, addresses without their user information; a bad line and a bad
// value are named on stderr and everything else still applies.
TEST_F(Cli, InfoShowsEverySettingWithItsSourceAndNamesTheBadOnes) {
    const fs::path conf = dir / "bin" / "kzdnfbox.conf";
    // The expectations below count these lines: the comment is 1, thanks_text 2, codepage 3, the
    // misspelt key 4 and group_number 5.
    WriteFile(conf, "# mine\nthanks_text = from the file\ncodepage = BOGUS\nsigning key = SECRETKEY\n"
                    "group_number = 12345\n");
    settings.group_url = "https://user:pw@example.test/group";
    std::map<std::string, std::string> env = Environment();
    for (const char* builtIn : {"KZDNFBOX_THANKS_TEXT", "KZDNFBOX_CODEPAGE", "KZDNFBOX_GROUP_NUMBER",
                                "KZDNFBOX_MAX_ANSWER_MB", "KZDNFBOX_PRODUCT_URL"})
        env.erase(builtIn);
    env["KZDNFBOX_REPORTS"] = "maybe";
    ProcessResult r = RunProcess(Program(), {"info"}, env, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto line = [&](const std::string& key) {
        // The blank after the key keeps it from matching a longer key that starts the same. A key
        // that is not listed gives an empty string.
        size_t at = r.out.find("\n  " + key + " ");
        return at == std::string::npos ? std::string() : r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    };
    for (const std::string& key : platform::Settings::Keys()) EXPECT_NE(line(key), "") << key << " missing:\n" << r.out;
    const std::string file = conf.string();
    EXPECT_NE(line("thanks_text").find("from the file  [" + file + ":2]"), std::string::npos) << line("thanks_text");
    EXPECT_NE(line("group_number").find("12345  [" + file + ":5]"), std::string::npos) << line("group_number");
    // The value from the file was refused, so the setting falls back to the built-in one, and the
    // source shown changes with it. The same happens to reports below, where the environment says
    // "maybe".
    EXPECT_NE(line("codepage").find("(empty)  [built-in]"), std::string::npos) << line("codepage");
    EXPECT_NE(line("max_answer_mb").find("64  [built-in]"), std::string::npos) << line("max_answer_mb");
    EXPECT_NE(line("reports").find("true  [built-in]"), std::string::npos) << line("reports");
    EXPECT_NE(line("signing_key").find("(set)  [environment KZDNFBOX_SIGNING_KEY]"), std::string::npos)
        << line("signing_key");
    EXPECT_NE(line("group_url").find("https://***@example.test/group  [environment KZDNFBOX_GROUP_URL]"),
              std::string::npos)
        << line("group_url");
    const std::string badCodePage = file + ":3: codepage \"BOGUS\" is not ";
    ASSERT_NE(r.err.find(badCodePage), std::string::npos) << r.err;
    // Searches again from one character behind the first hit; finding nothing there proves that
    // the message came once.
    EXPECT_EQ(r.err.find(badCodePage, r.err.find(badCodePage) + 1), std::string::npos) << "said once:\n" << r.err;
    EXPECT_NE(r.err.find(file + ":4: unknown setting \"signing key\"; the line is skipped"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("environment KZDNFBOX_REPORTS: reports \"maybe\" is not "), std::string::npos) << r.err;
    // SECRETKEY belongs to a line whose key is misspelt, so the message about that line may quote
    // the key but not the value.
    for (const std::string& secret : {settings.signing_key, std::string("SECRETKEY"), std::string("user:pw")}) {
        EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
    }
}

// With reports off a run sends nothing and leaves no machine id in the
// program's registry store (in the XDG config folder); by default it does both.
TEST_F(Cli, ReportsOffSendNothingAndStoreNoMachineId) {
    // SetUp names a registry file; without one the program uses its own store below
    // XDG_CONFIG_HOME, which is the file looked at here.
    settings.registry_file.clear();
    const fs::path store = dir / "config" / "kzdnfbox" / "registry.reg";
    settings.reports = "false";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"page", "--search", "鬼剑士"}, {"clear"}, {"apply", "1001"}}) {
        ProcessResult r = Run(args);
        // The exit codes differ and do not matter, except for -1. A program that never started or
        // crashed would send nothing either and make the checks below pass for the wrong reason.
        EXPECT_NE(r.exitCode, -1) << args[0];
    }
    EXPECT_TRUE(svc.Reports().empty());
    EXPECT_EQ(testsupport::ReadFile(store).find("unique_guid"), std::string::npos) << testsupport::ReadFile(store);

    settings.reports.clear();  // unset: the default, on
    // The same search with reports on is the counterpart: it shows that the service would have
    // recorded a report and the store would have received an id.
    ProcessResult r = Run({"page", "--search", "鬼剑士"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Reports(), (std::vector<Report>{{12, "鬼剑士"}}));
    EXPECT_NE(testsupport::ReadFile(store).find("unique_guid"), std::string::npos);
}

TEST_F(Cli, AMalformedSettingsFileIsReportedWithoutVerbose) {
    // Only the second line is malformed, hence the 2 in the expected text. Other diagnostics stay
    // hidden without --verbose, but this one has to reach the user anyway.
    WriteFile(dir / "bin" / "kzdnfbox.conf", "catalogue_url = https://example.invalid\nthis line is wrong\n");
    ProcessResult r = Run({"info"});
    EXPECT_NE(r.err.find("kzdnfbox.conf:2"), std::string::npos) << r.err;
}

}  // namespace
