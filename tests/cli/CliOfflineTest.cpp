// kzdnfbox-cli with its answer cache: offline from the cache's last answers,
// --offline, --no-cache, offline apply from the package store, and the cache
// command. The program runs as a user runs it, against the stand-in service.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CliProcess.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

constexpr int kExitUnreachable = 3;
constexpr int kExitInstallFailed = 7;
constexpr int kExitOfflineCache = 16;
constexpr int kExitCacheUnusable = 17;
// Printed right after the cause, hence the leading semicolon. Its presence in stderr is the sign,
// used throughout these tests, that the cache stood in.
constexpr char kOfflineLine[] = "; showing answers from ";

// The settings are kept as a member, so runs made after svc.Stop() still ask the same address and
// find the cache entries of that service. Each test gets a new temporary folder and so begins
// without any cached answer.
class CliOffline : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.Start()) << svc.error();
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "prefix");
        fs::copy_file(KZ_CLI_EXE, dir / "bin" / "kzdnfbox-cli");
        settings = svc.Settings();
        // Both paths are moved into the temporary folder before any run, so apply works on the
        // test's own prefix and registry file.
        settings.wineprefix = (dir / "prefix").string();
        settings.registry_file = (dir / "own.reg").string();
    }
    fs::path CacheHome() const { return dir / "cache"; }
    // Spells out the place the program chooses below XDG_CACHE_HOME. The cache command's "place:"
    // line is checked against it, and the damage test writes its broken file there.
    fs::path CacheFile() const { return CacheHome() / "kzdnfbox" / "answers.sqlite"; }
    // Packages are delivered beside the running program, one folder per id, so this path follows
    // from the copy made in SetUp: id 1003 lands in kz_1003.
    fs::path Output(const std::string& name) const { return dir / "bin" / "KZTM Files" / "dnf_mod" / name; }

    // Built anew for each run from the current settings, with one upper-case variable per key:
    // registry_file becomes KZDNFBOX_REGISTRY_FILE.
    std::map<std::string, std::string> Environment() {
        std::map<std::string, std::string> env = {
            {"HOME", (dir / "home").string()},       {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_DATA_HOME", (dir / "data").string()}, {"XDG_CACHE_HOME", CacheHome().string()},
            {"PATH", "/usr/bin:/bin"},               {"LANG", "C.UTF-8"}};
        for (const std::string& key : platform::Settings::Keys()) {
            std::string upper = key;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            env["KZDNFBOX_" + upper] = *settings.Field(key);
        }
        return env;
    }
    ProcessResult Run(const std::vector<std::string>& args) {
        return RunProcess(dir / "bin" / "kzdnfbox-cli", args, Environment(), dir.path());
    }

    service::testing::RunningService svc;
    testsupport::TempDir dir;
    platform::Settings settings;
};

TEST_F(CliOffline, ShowsTheLastAnswersWhenTheServiceIsDownAndSaysSo) {
    const std::vector<std::vector<std::string>> commands = {
        {"tags"}, {"page", "--tab", "鬼剑士"}, {"page", "--search", "鬼剑士"}, {"page", "--page", "2"}};
    // Holds the online results in the order of commands, so that online[i] is what commands[i]
    // must print again offline.
    std::vector<ProcessResult> online;
    for (const auto& args : commands) {
        online.push_back(Run(args));
        ASSERT_EQ(online.back().exitCode, 0) << args[0] << online.back().err;
        EXPECT_EQ(online.back().err, "") << "online, nothing is said about the cache";
    }
    const std::string url = svc.catalogueUrl();
    svc.Stop();  // connections are refused from now on
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(commands[i].back());
        ProcessResult offline = Run(commands[i]);
        EXPECT_EQ(offline.exitCode, kExitOfflineCache) << offline.err;
        EXPECT_EQ(offline.out, online[i].out) << "the same lines as when it was answered";
        EXPECT_NE(offline.err.find("offline: connection refused by " + url + kOfflineLine), std::string::npos)
            << "the cause in the same line: " << offline.err;
    }
    // Page 3 was not asked while online. The game list still comes from the cache, so the offline
    // line appears, but the missing page makes the result 3 and not 16.
    ProcessResult unseen = Run({"page", "--page", "3"});
    EXPECT_EQ(unseen.exitCode, kExitUnreachable);
    EXPECT_NE(unseen.err.find("no answer for this page"), std::string::npos) << unseen.err;
    EXPECT_NE(unseen.err.find(kOfflineLine), std::string::npos) << "the game list still came from the cache";

    // This tab's answer is in the cache from the first loop, yet --no-cache must ignore it and
    // fail.
    ProcessResult noCache = Run({"page", "--tab", "鬼剑士", "--no-cache"});
    EXPECT_EQ(noCache.exitCode, kExitUnreachable);
    EXPECT_NE(noCache.err.find("cannot be reached"), std::string::npos) << noCache.err;
    EXPECT_EQ(noCache.err.find(kOfflineLine), std::string::npos);
}

TEST_F(CliOffline, OfflineUsesOnlyTheCacheAndNoCacheNeverTouchesIt) {
    // Runs before anything was kept: even with the service up, --offline may not ask it, so an
    // empty cache ends in exit 3.
    ProcessResult empty = Run({"tags", "--offline"});
    EXPECT_EQ(empty.exitCode, kExitUnreachable);
    EXPECT_NE(empty.err.find("holds no answer"), std::string::npos) << empty.err;

    // Must stay ahead of the first run that fills the cache, because the count of 0 below is what
    // shows that --no-cache stores nothing.
    ProcessResult bypass = Run({"page", "--tab", "鬼剑士", "--no-cache"});
    ASSERT_EQ(bypass.exitCode, 0) << bypass.err;
    ProcessResult status = Run({"cache"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("answers:  0\n"), std::string::npos) << "--no-cache kept nothing: " << status.out;

    ProcessResult online = Run({"page", "--tab", "鬼剑士"});
    ASSERT_EQ(online.exitCode, 0) << online.err;
    // Drops the requests of the earlier online runs, so the list checked below holds only what the
    // --offline run caused. Reports are not cleared, so their number is compared before and after.
    svc.server().ClearCatalogueRequests();
    const size_t reportsBefore = svc.Reports().size();
    ProcessResult offline = Run({"page", "--tab", "鬼剑士", "--offline"});
    EXPECT_EQ(offline.exitCode, kExitOfflineCache) << offline.err;
    EXPECT_EQ(offline.out, online.out);
    EXPECT_NE(offline.err.find(std::string("offline: --offline asks the service nothing") + kOfflineLine), std::string::npos)
        << offline.err;
    EXPECT_TRUE(svc.server().CatalogueRequests().empty()) << "--offline asks the service nothing";
    EXPECT_EQ(svc.Reports().size(), reportsBefore) << "--offline sends no report";

    // The two options exclude each other, as one allows only the cache and the other forbids it,
    // so this is a usage error with exit 2.
    ProcessResult both = Run({"page", "--offline", "--no-cache"});
    EXPECT_EQ(both.exitCode, 2);
}

TEST_F(CliOffline, AppliesStoredPackagesOfflineAndNamesTheOthers) {
    ProcessResult first = Run({"apply", "1003"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_TRUE(fs::exists(Output("kz_1003")));
    // The delivered folder is removed so that its return after the service has stopped can only
    // come from the package store.
    fs::remove_all(Output("kz_1003"));
    svc.Stop();

    // The same selection: its package answer is in the cache.
    ProcessResult same = Run({"apply", "1003"});
    EXPECT_EQ(same.exitCode, kExitOfflineCache) << same.out << same.err;
    EXPECT_FALSE(fs::is_empty(Output("kz_1003"))) << "delivered from the package store";
    EXPECT_NE(same.err.find(kOfflineLine), std::string::npos);

    // A new selection: 1003 by its package record, 1005 never downloaded.
    fs::remove_all(Output("kz_1003"));
    // An unavailable package does not stop the other one: 1003 is delivered although 1005, listed
    // before it, fails. The failure decides the exit code, 7 instead of 16.
    ProcessResult mixed = Run({"apply", "1005,1003"});
    EXPECT_EQ(mixed.exitCode, kExitInstallFailed) << mixed.out << mixed.err;
    EXPECT_NE(mixed.err.find("离线，无法下载"), std::string::npos) << mixed.err;
    EXPECT_NE(mixed.err.find("1005"), std::string::npos) << mixed.err;
    // The bracket belongs to the searched text because the bare number could appear elsewhere in
    // the output.
    EXPECT_EQ(mixed.err.find("1003 ("), std::string::npos) << "1003 is not named as missing: " << mixed.err;
    EXPECT_FALSE(fs::is_empty(Output("kz_1003")));
    EXPECT_FALSE(fs::exists(Output("kz_1005")));
}

TEST_F(CliOffline, CacheCommandTellsPlaceSizeAndTimesAndClears) {
    ASSERT_EQ(Run({"tags"}).exitCode, 0);
    ProcessResult status = Run({"cache"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("place:    " + CacheFile().string() + "\n"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("answers:  3\n"), std::string::npos) << "game list and two tag lists: " << status.out;
    // "(none)" stands for the time only while the cache is empty, so it must be absent here and
    // present after clearing.
    EXPECT_EQ(status.out.find("oldest:   (none)"), std::string::npos);
    EXPECT_NE(status.out.find("size:     "), std::string::npos);

    ProcessResult clear = Run({"cache", "clear"});
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    ProcessResult after = Run({"cache"});
    EXPECT_NE(after.out.find("answers:  0\n"), std::string::npos) << after.out;
    EXPECT_NE(after.out.find("oldest:   (none)"), std::string::npos) << after.out;
    // A second word after the action is refused as a usage error, not ignored.
    EXPECT_EQ(Run({"cache", "clear", "clear"}).exitCode, 2);
}

TEST_F(CliOffline, AnUnusableOrDamagedCacheLeavesTheProgramWorking) {
    // The cache folder's place taken by a file: nothing can be kept.
    WriteFile(CacheHome(), "not a folder");
    ProcessResult blocked = Run({"page", "--tab", "鬼剑士"});
    EXPECT_EQ(blocked.exitCode, 0) << blocked.err;
    EXPECT_NE(blocked.out.find("page 1 of 1, tag 46"), std::string::npos);
    // Only the cache command reports the unusable place, with exit 17; page above still answers
    // from the service and ends with 0.
    EXPECT_EQ(Run({"cache"}).exitCode, kExitCacheUnusable);

    // The blocking file has to go first, since CacheFile() lies in a folder of the same name. The
    // 4096 bytes written next are no SQLite database, as they lack its header.
    fs::remove(CacheHome());
    WriteFile(CacheFile(), std::string(4096, '\x7f'));
    ProcessResult damaged = Run({"page", "--tab", "鬼剑士"});
    EXPECT_EQ(damaged.exitCode, 0) << damaged.err;
    // Counts the files whose names contain ".damaged-"; each match adds 1. Exactly one is
    // expected, so the broken file is moved aside and not deleted.
    size_t aside = 0;
    for (const auto& entry : fs::directory_iterator(CacheFile().parent_path()))
        aside += entry.path().filename().string().find(".damaged-") != std::string::npos;
    EXPECT_EQ(aside, 1u);
    svc.Stop();
    // With the service stopped, exit 16 is possible only if the run that met the damaged file also
    // stored its answer in a new one.
    EXPECT_EQ(Run({"page", "--tab", "鬼剑士"}).exitCode, kExitOfflineCache) << "the new file took the answers";
}

}  // namespace
