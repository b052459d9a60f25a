// kzdnfbox-cli placing patches into the game and taking them back, and telling
// where it looked for the game: the real program against the stand-in service.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "CliProcess.h"
#include "deploy/CGameDeployer.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Runs the real program as a child process against a service started for the test and a made-up
// Wine prefix, then judges it by exit code, output and the bytes left in the game folder. The
// registry text here points at C:\Games\DNF, which the prefix's c: link leads to inside drive_c.
// Settings travel to the program as environment variables built anew for each run, so a test can
// change them between two runs. Program, ledger and game all lie in one temporary folder per test.
const char kUserReg[] =
    "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"C:\\\\Games\\\\DNF\"\n";

// Maps file names to their bytes, one level deep. A folder that is missing or cannot be opened
// gives an empty map and no error, which is why the tests rule out an empty package before they
// take its first name.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        files[it->path().filename().string()] = ReadFile(it->path());
    return files;
}

class CliDeploy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.Start()) << svc.error();
        fs::create_directories(dir / "bin");
        // The program keeps its output and its ledger beside its own executable, so a copy in the
        // temporary folder gives each test an empty store.
        fs::copy_file(KZ_CLI_EXE, dir / "bin" / "kzdnfbox-cli");
        MakePrefix(dir / "prefix");
        // This assignment replaces the whole object, so the test's own paths have to be set after
        // it.
        settings = svc.Settings();
        settings.wineprefix = (dir / "prefix").string();
        settings.registry_file = (dir / "own.reg").string();
    }
    static void MakePrefix(const fs::path& prefix) {
        fs::create_directories(prefix / "drive_c" / "Games" / "DNF" / "ImagePacks2");
        fs::create_directories(prefix / "dosdevices");
        // The link's target is read relative to dosdevices, so ../drive_c is the prefix's own
        // drive_c wherever the prefix is made.
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
        WriteFile(prefix / "user.reg", kUserReg);
    }
    fs::path Packs() const { return dir / "prefix" / "drive_c" / "Games" / "DNF" / "ImagePacks2"; }
    fs::path Output(const std::string& name) const { return dir / "bin" / "KZTM Files" / "dnf_mod" / name; }

    // HOME and the XDG folders point into the temporary folder, which keeps the prefixes and
    // settings of whoever runs the tests out of the result.
    std::map<std::string, std::string> Environment() {
        std::map<std::string, std::string> env = {
            {"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_DATA_HOME", (dir / "data").string()}, {"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
        // Each key that Settings lists is passed on, empty ones too: wineprefix becomes
        // KZDNFBOX_WINEPREFIX. A cleared field thus reaches the program as an empty variable.
        for (const std::string& key : platform::Settings::Keys()) {
            std::string upper = key;
            // std::toupper is undefined for negative values other than EOF, which a plain char can
            // have; hence the cast.
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            env["KZDNFBOX_" + upper] = *settings.Field(key);
        }
        return env;
    }
    ProcessResult Run(const std::vector<std::string>& args) {
        return RunProcess(dir / "bin" / "kzdnfbox-cli", args, Environment(), dir.path());
    }
    // Unlike Run, this returns while the program is still going, so that two can overlap; the
    // caller has to collect it with WaitForProcess.
    StartedProcess Start(const std::vector<std::string>& args, const std::string& tag) {
        return StartProcess(dir / "bin" / "kzdnfbox-cli", args, Environment(), dir.path(), tag);
    }

    service::testing::RunningService svc;
    testsupport::TempDir dir;
    platform::Settings settings;
};

TEST_F(CliDeploy, ApplyDeploysStatusTellsAndRemoveRestoresByteExactly) {
    // A first apply learns the package's file names; one of them is then in the
    // game already, as a file the deploy must keep and put back.
    ProcessResult plain = Run({"apply", "1003"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto package = Contents(Output("kz_1003"));
    ASSERT_FALSE(package.empty());
    const std::string replaced = package.begin()->first;
    WriteFile(Packs() / replaced, "the player's own file");
    WriteFile(Packs() / "sprite_character.NPK", "the game's own");
    const auto before = Contents(Packs());

    ProcessResult applied = Run({"apply", "1003", "--deploy"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    EXPECT_NE(applied.out.find("补丁已经放进游戏"), std::string::npos) << applied.out;
    auto game = Contents(Packs());
    for (const auto& [name, bytes] : package) EXPECT_EQ(game[name], bytes) << name;
    EXPECT_EQ(game["sprite_character.NPK"], "the game's own");

    ProcessResult status = Run({"status"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("1003  kz_1003"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("  intact  " + replaced), std::string::npos) << status.out;

    WriteFile(Packs() / replaced, "changed by hand");
    status = Run({"status"});
    EXPECT_NE(status.out.find("  changed  " + replaced), std::string::npos) << status.out;
    ProcessResult partial = Run({"remove", "1003"});
    // 13 tells that something was left in place. The record of that file has to survive this,
    // since the removal further down still finds it.
    EXPECT_EQ(partial.exitCode, 13) << partial.out << partial.err;
    EXPECT_EQ(ReadFile(Packs() / replaced), "changed by hand") << "a changed file is left alone";

    // With the package's bytes back, the file counts as placed by the deploy again, so the removal
    // may replace it with the player's file.
    WriteFile(Packs() / replaced, package.at(replaced));
    ProcessResult removed = Run({"remove", "1003"});
    EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    EXPECT_EQ(Contents(Packs()), before) << "the game is as it was, the player's file back";
    EXPECT_NE(Run({"status"}).out.find("no patch is deployed"), std::string::npos);
    // 10 answers an id with nothing deployed, 2 a command line without an id.
    EXPECT_EQ(Run({"remove", "1003"}).exitCode, 10) << "nothing of it is deployed any more";
    EXPECT_EQ(Run({"remove"}).exitCode, 2);
}

// "remove --all" takes every recorded patch out in one step, with remove's
// checks and codes: a running game refuses it, a file changed by hand stays
// (13), and once that file is as placed again the game is as before.
TEST_F(CliDeploy, RemoveAllTakesEveryDeployedPatchOutAsRemoveDoes) {
    ProcessResult plain = Run({"apply", "1003,1004"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto first = Contents(Output("kz_1003")), second = Contents(Output("kz_1004"));
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // One file from each patch: the first covers a player's file, the second gets edited, so the
    // partial removal can be checked for each patch by itself.
    const std::string replaced = first.begin()->first, edited = second.begin()->first;
    WriteFile(Packs() / replaced, "the player's own file");
    WriteFile(Packs() / "sprite_character.NPK", "the game's own");
    const auto before = Contents(Packs());
    ProcessResult applied = Run({"apply", "1003,1004", "--deploy"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    const auto deployed = Contents(Packs());

    fs::copy_file("/bin/sleep", dir / "DNF.exe");  // a running game, by its name
    StartedProcess game = StartProcess(dir / "DNF.exe", {"30"}, {}, dir.path(), "game");
    ASSERT_GT(game.pid, 0);
    ProcessResult refused = Run({"remove", "--all"});
    // The sleeping process is ended and reaped before the checks, so a failed check cannot leave
    // it running and the removals below meet no running game.
    kill(game.pid, SIGKILL);
    WaitForProcess(game);
    EXPECT_EQ(refused.exitCode, 6) << refused.err;
    EXPECT_EQ(Contents(Packs()), deployed) << "nothing is touched while the game runs";

    WriteFile(Packs() / edited, "changed by hand");
    ProcessResult partial = Run({"remove", "--all"});
    EXPECT_EQ(partial.exitCode, 13) << partial.out << partial.err;
    EXPECT_EQ(ReadFile(Packs() / edited), "changed by hand");
    EXPECT_EQ(ReadFile(Packs() / replaced), "the player's own file") << "the other patch is out, its original back";
    ProcessResult status = Run({"status"});
    EXPECT_EQ(status.out.find("1003  kz_1003"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("  changed  " + edited), std::string::npos) << status.out;

    WriteFile(Packs() / edited, second.at(edited));
    ProcessResult removed = Run({"remove", "--all"});
    EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    EXPECT_EQ(Contents(Packs()), before);
    ProcessResult again = Run({"remove", "--all"});
    // With nothing recorded, --all succeeds, whereas naming one id that is not deployed exits with
    // 10.
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("no patch is deployed"), std::string::npos) << again.out;
    EXPECT_EQ(Run({"remove", "--all", "1003"}).exitCode, 2);

    // The next run gets this through its environment. Even with nothing left to remove, a game
    // that cannot be found is an error of its own, 8.
    settings.wineprefix = (dir / "no prefix here").string();
    ProcessResult lost = Run({"remove", "--all"});
    EXPECT_EQ(lost.exitCode, 8) << lost.out << lost.err;
}

TEST_F(CliDeploy, TheSettingDeploysAndClearEmptiesTheLedgerOfWhatItDeleted) {
    // Takes the place of the --deploy flag: the apply below places files without being given it.
    settings.deploy_to_game = "true";
    ProcessResult applied = Run({"apply", "1003"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    const auto package = Contents(Output("kz_1003"));
    EXPECT_EQ(Contents(Packs()), package);
    ProcessResult cleared = Run({"clear", "--yes"});
    ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
    ProcessResult status = Run({"status"});
    for (const auto& [name, bytes] : package) {
        // rfind with position 0 tests for a prefix. clear deletes the names that start this way,
        // so those must be gone from the status while the others are still listed; the two sides
        // of the comparison are both true or both false.
        bool prefixed = name.rfind("!!!KZ_", 0) == 0;
        EXPECT_EQ(status.out.find(name) == std::string::npos, prefixed) << name << "\n" << status.out;
    }
}

fs::path LedgerFile(const fs::path& bin) { return bin / "KZTM Files" / "deploy" / "ledger.json"; }

// Verify reads the game against the ledger and repair puts files back from the
// kept copies, both without the service; a file the game rewrote is what a
// removal then gives back.
TEST_F(CliDeploy, VerifyAndRepairWorkWithTheServiceDown) {
    ProcessResult applied = Run({"apply", "1003", "--deploy"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    const auto package = Contents(Output("kz_1003"));
    // Two files at least, so that the first and the last name are different files and one can be
    // deleted while the other is rewritten.
    ASSERT_GE(package.size(), 2u);
    const std::string gone = package.begin()->first, rewritten = package.rbegin()->first;
    const auto deployed = Contents(Packs());
    svc.Stop();

    ProcessResult verified = Run({"verify"});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("  intact  " + gone + "  in the game"), std::string::npos) << verified.out;
    EXPECT_NE(Run({"status"}).out.find(gone + "  " + std::to_string(package.at(gone).size()) + " bytes"), std::string::npos);

    fs::remove(Packs() / gone);
    WriteFile(Packs() / rewritten, "the game's update");
    verified = Run({"verify", "1003"});
    EXPECT_EQ(verified.exitCode, 13) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("  missing  " + gone), std::string::npos) << verified.out;
    EXPECT_NE(verified.out.find("  changed  " + rewritten), std::string::npos) << verified.out;
    EXPECT_NE(verified.out.find("a game update or repair may have done it"), std::string::npos) << verified.out;
    EXPECT_EQ(Run({"verify", "9999"}).exitCode, 10);

    ProcessResult repaired = Run({"repair", "--all"});
    EXPECT_EQ(repaired.exitCode, 0) << repaired.out << repaired.err;
    EXPECT_EQ(Contents(Packs()), deployed);
    EXPECT_EQ(Run({"verify"}).exitCode, 0);
    EXPECT_EQ(Run({"repair"}).exitCode, 2);

    ProcessResult removed = Run({"remove", "1003"});
    EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
    // The folder began empty, so the deleted file has no original and goes; the rewritten one
    // comes back with the bytes it had when repair replaced it.
    EXPECT_EQ(Contents(Packs()), (std::map<std::string, std::string>{{rewritten, "the game's update"}}))
        << "the game's newer file stays, the patch's files go";
}

// A patch whose deployed version differs from the catalogue's: updates lists
// it, a pin keeps it, update switches it, rollback brings the previous version
// back without the service.
TEST_F(CliDeploy, UpdatesUpdatePinAndRollback) {
    ProcessResult applied = Run({"apply", "1003", "--deploy"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    const auto deployed = Contents(Packs());
    ProcessResult current = Run({"updates"});
    EXPECT_EQ(current.exitCode, 0) << current.err;
    EXPECT_NE(current.out.find("every deployed patch is at the catalogue's version"), std::string::npos) << current.out;

    // As if version 0 had been deployed before the catalogue moved on.
    std::string ledger = ReadFile(LedgerFile(dir / "bin"));
    // Matches the ledger's own layout, the tab after the colon included. One patch is deployed, so
    // the first hit has to be its version.
    const std::string key = "\"version\":\t\"";
    const size_t at = ledger.find(key);
    ASSERT_NE(at, std::string::npos) << ledger;
    // The search starts behind the opening quote, so it finds the closing one. For a version 12,
    // the two characters between them are taken out as the version and then overwritten with 0.
    const size_t end = ledger.find('"', at + key.size());
    const std::string version = ledger.substr(at + key.size(), end - at - key.size());
    ASSERT_FALSE(version.empty());
    // Just the version changes; the recorded files stay as deployed, which is why the game folder
    // holds the same bytes after the update and after the rollback.
    ledger.replace(at + key.size(), version.size(), "0");
    WriteFile(LedgerFile(dir / "bin"), ledger);

    ProcessResult updates = Run({"updates"});
    EXPECT_EQ(updates.exitCode, 0) << updates.err;
    EXPECT_NE(updates.out.find("1003  kz_1003"), std::string::npos) << updates.out;
    EXPECT_NE(updates.out.find(": 0 -> " + version), std::string::npos) << updates.out;

    EXPECT_EQ(Run({"pin", "1003"}).exitCode, 0);
    EXPECT_NE(Run({"status"}).out.find("version 0  pinned"), std::string::npos);
    ProcessResult left = Run({"update", "--all"});
    EXPECT_EQ(left.exitCode, 0) << left.err;
    EXPECT_NE(left.out.find("pinned at version 0, left there"), std::string::npos) << left.out;
    EXPECT_EQ(Run({"unpin", "1003"}).exitCode, 0);
    ProcessResult updated = Run({"update", "1003"});
    EXPECT_EQ(updated.exitCode, 0) << updated.out << updated.err;
    EXPECT_NE(updated.out.find("updated 1003"), std::string::npos) << updated.out;
    // Two spaces and "in" come right after the version: the word pinned, which stood there before,
    // must be gone.
    EXPECT_NE(Run({"status"}).out.find("version " + version + "  in "), std::string::npos);
    EXPECT_EQ(Contents(Packs()), deployed);

    // Stopped before the rollback, so the previous version has to come from copies on disk. The
    // updates command further down needs the catalogue and exits with 3.
    svc.Stop();
    ProcessResult rolled = Run({"rollback", "1003"});
    EXPECT_EQ(rolled.exitCode, 0) << rolled.out << rolled.err;
    EXPECT_NE(rolled.out.find("rolled back from version " + version + " to 0"), std::string::npos) << rolled.out;
    EXPECT_EQ(Contents(Packs()), deployed);
    EXPECT_EQ(Run({"rollback", "9999"}).exitCode, 10);
    EXPECT_EQ(Run({"pin", "9999"}).exitCode, 10);
    EXPECT_EQ(Run({"pin"}).exitCode, 2);
    ProcessResult offline = Run({"updates"});
    EXPECT_EQ(offline.exitCode, 3) << offline.out << offline.err;
    EXPECT_NE(offline.err.find("updates could not be checked"), std::string::npos) << offline.err;
}

// An apply whose package carries a file a deployed patch placed names the
// overlap before it places anything, goes on top, and its removal gives the
// other patch its file back.
TEST_F(CliDeploy, ApplyNamesTheFileItSharesWithADeployedPatchAndGoesOnTop) {
    ProcessResult plain = Run({"apply", "1003"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto package = Contents(Output("kz_1003"));
    ASSERT_FALSE(package.empty());
    const std::string shared = package.begin()->first;
    WriteFile(dir / "other" / shared, "another patch's bytes");
    const fs::path gameDir = dir / "prefix" / "drive_c" / "Games" / "DNF";
    std::string error;
    // Patch 77 is deployed by the class itself, in this process, into the data folder that the
    // program uses too, so the program finds it in the ledger.
    ASSERT_TRUE(CGameDeployer(dir / "bin" / "KZTM Files" / "deploy", gameDir)
                    .Deploy({77, "kz_other", "1", dir / "other"}, gameDir, error))
        << error;

    ProcessResult applied = Run({"apply", "1003", "--deploy"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    EXPECT_NE(applied.err.find("overlap: " + shared + ": 77 (kz_other) under 1003 ("), std::string::npos) << applied.err;
    EXPECT_NE(applied.err.find("; 1003 goes on top"), std::string::npos) << applied.err;
    EXPECT_EQ(ReadFile(Packs() / shared), package.at(shared));
    EXPECT_NE(Run({"status"}).out.find("covered by 1003  kz_1003"), std::string::npos);

    // Taking the upper patch out uncovers the lower one's bytes; removing 77 as well leaves the
    // folder empty, as it was before both.
    EXPECT_EQ(Run({"remove", "1003"}).exitCode, 0);
    EXPECT_EQ(ReadFile(Packs() / shared), "another patch's bytes");
    EXPECT_EQ(Run({"remove", "77"}).exitCode, 0);
    EXPECT_TRUE(Contents(Packs()).empty());
}

// "clear --yes" and "apply --deploy" started together, round after round:
// whichever takes the game folder first, afterwards every patch file in
// ImagePacks2 is recorded, every record is in the game as placed, and a kept
// original comes back on remove.
TEST_F(CliDeploy, ClearAndDeployStartedTogetherLeaveLedgerAndGameAgreeing) {
    ProcessResult first = Run({"apply", "1003"});  // the package stays in the store from here on
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto package = Contents(Output("kz_1003"));
    ASSERT_FALSE(package.empty());
    const std::string replaced = package.begin()->first;
    const std::string playerFile = "the player's own file";
    const fs::path data = dir / "bin" / "KZTM Files" / "deploy";
    constexpr int kRounds = 20;
    constexpr int kOtherPatches = 1500;  // keep the clear busy while the deploy runs
    int deployedLast = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string when = "round " + std::to_string(round);
        // Game folder and ledger are reset together: a record left from the last round would speak
        // of files that are no longer there.
        fs::remove_all(Packs());
        fs::remove_all(data);
        for (int i = 0; i < kOtherPatches; ++i) WriteFile(Packs() / ("!!!KZ_old_" + std::to_string(i) + ".NPK"), "old");
        WriteFile(Packs() / replaced, playerFile);
        WriteFile(Packs() / "sprite.NPK", "the game's own");

        // Neither is waited for until both are started, so they compete for the game folder.
        StartedProcess clear = Start({"clear", "--yes"}, "clear");
        StartedProcess apply = Start({"apply", "1003", "--deploy"}, "apply");
        ProcessResult cleared = WaitForProcess(clear);
        ProcessResult applied = WaitForProcess(apply);
        ASSERT_EQ(cleared.exitCode, 0) << when << cleared.out << cleared.err;
        ASSERT_EQ(applied.exitCode, 0) << when << applied.out << applied.err;

        ProcessResult status = Run({"status"});
        ASSERT_EQ(status.exitCode, 0) << when << status.err;
        const auto game = Contents(Packs());
        for (const auto& [name, bytes] : package) {
            const bool inGame = game.count(name) && game.at(name) == bytes;
            // The two spaces behind the name keep it from matching a longer one.
            const bool recorded = status.out.find("  intact  " + name + "  ") != std::string::npos;
            // Equality covers both directions: a file in the game without a record fails, and so
            // does a record without its file. For a file deleted by a clear that came last, both
            // sides are false.
            EXPECT_EQ(inGame, recorded) << when << ": " << name << "\n" << status.out;
        }
        for (const char* state : {"  missing  ", "  changed  ", "  not in game  "})
            EXPECT_EQ(status.out.find(state), std::string::npos) << when << "\n" << status.out;
        if (status.out.find("no patch is deployed") != std::string::npos) continue;
        ++deployedLast;
        // Without a replaced file no original was kept, as can happen when the clear deletes the
        // player's file before the deploy comes to it.
        if (status.out.find("  replaced ") == std::string::npos) continue;
        ProcessResult removed = Run({"remove", "1003"});
        EXPECT_EQ(removed.exitCode, 0) << when << removed.out << removed.err;
        EXPECT_EQ(ReadFile(Packs() / replaced), playerFile) << when << ": the kept original comes back";
    }
    // Printed and not checked, since the order is up to the scheduler.
    std::cout << "the deploy came last in " << deployedLast << " of " << kRounds << " rounds\n";
}

TEST_F(CliDeploy, ClearWithoutImagePacksSaysSoWithItsOwnExitCode) {
    fs::remove_all(Packs());
    ProcessResult cleared = Run({"clear", "--yes"});
    EXPECT_EQ(cleared.exitCode, 15) << cleared.out << cleared.err;
    EXPECT_NE(cleared.err.find("has no ImagePacks2 folder; nothing was deleted"), std::string::npos) << cleared.err;
    EXPECT_EQ(cleared.out.find("全部清除"), std::string::npos) << cleared.out;
    // Without --yes it is a preview, with code 9, and it names the missing folder as well.
    ProcessResult preview = Run({"clear"});
    EXPECT_EQ(preview.exitCode, 9);
    EXPECT_NE(preview.out.find("has no ImagePacks2 folder"), std::string::npos) << preview.out;

    // The folder is gone by now, so a plain file can take its path; clear must tell this from a
    // missing folder and leave the file as it is.
    WriteFile(Packs(), "a file in its place");
    cleared = Run({"clear", "--yes"});
    EXPECT_EQ(cleared.exitCode, 15) << cleared.out << cleared.err;
    EXPECT_NE(cleared.err.find("is not a folder"), std::string::npos) << cleared.err;
    EXPECT_EQ(ReadFile(Packs()), "a file in its place");
}

TEST_F(CliDeploy, ALedgerRecordOutsideTheGameOrAFifoInItsPlaceIsRefused) {
    ProcessResult applied = Run({"apply", "1003", "--deploy"});
    ASSERT_EQ(applied.exitCode, 0) << applied.out << applied.err;
    const fs::path ledgerFile = dir / "bin" / "KZTM Files" / "deploy" / "ledger.json";
    const std::string ledger = ReadFile(ledgerFile);
    // The record now names a folder outside the game that holds the same files.
    const fs::path outside = dir / "outside" / "ImagePacks2";
    fs::create_directories(outside);
    // The same names with the same bytes, so a check of contents would pass and the folder is the
    // one thing wrong.
    for (const auto& [name, bytes] : Contents(Packs())) WriteFile(outside / name, bytes);
    std::string edited = ledger;
    // The ledger holds the path with its links resolved, so the search needs the canonical form.
    const std::string packs = fs::canonical(Packs()).string();
    edited.replace(edited.find(packs), packs.size(), outside.string());
    WriteFile(ledgerFile, edited);
    for (const char* command : {"status", "remove"}) {
        // The command is a char pointer, so it is compared as a std::string to match text and not
        // addresses. remove is given an id here, status none.
        ProcessResult refused = command == std::string("status") ? Run({command}) : Run({command, "1003"});
        EXPECT_EQ(refused.exitCode, 14) << command << refused.out << refused.err;
        EXPECT_NE(refused.err.find("is damaged: record 1 (tool 1003): its folder " + outside.string() +
                                   " is not the game's ImagePacks2"),
                  std::string::npos)
            << command << refused.err;
    }
    EXPECT_EQ(Contents(outside), Contents(Packs())) << "nothing outside the game was touched";

    fs::remove(ledgerFile);
    // Opening a FIFO for reading normally blocks until a writer comes, so the program has to look
    // at the file's type before it reads; otherwise this run would hang.
    ASSERT_EQ(::mkfifo(ledgerFile.c_str(), 0600), 0);
    ProcessResult status = Run({"status"});
    EXPECT_EQ(status.exitCode, 14) << status.out << status.err;
    EXPECT_NE(status.err.find("it is not a regular file"), std::string::npos) << status.err;
}

TEST_F(CliDeploy, InfoListsThePrefixesLookedAtAndTheOneChosen) {
    settings.wineprefix.clear();
    const fs::path bottle = dir / "home" / ".local/share/bottles/bottles/DNF";
    MakePrefix(bottle);
    // This prefix has no user.reg, so it is looked at and listed without a game.
    fs::create_directories(dir / "home" / ".wine");
    // YAML does not allow tabs as indentation, so this file cannot be parsed. The count stays at
    // 2: the Bottles prefix and .wine.
    WriteFile(dir / "home" / ".local/share/lutris/games/broken.yml", "game:\n\tprefix: /x\n");
    ProcessResult info = Run({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("wine prefixes:  2 looked at"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  Wine  " + (dir / "home" / ".wine").string() + ": no game entry"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  Bottles  " + bottle.string() + ": C:\\Games\\DNF -> "), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("<- chosen"), std::string::npos);
    // The c: link is resolved to drive_c, and the rest of the registry path follows with its
    // slashes turned.
    EXPECT_NE(info.out.find("game folder:    " + fs::canonical(bottle / "drive_c").string() + "/Games/DNF"),
              std::string::npos) << info.out;

    // This folder is not created; a named game_dir is reported in place of the one found in the
    // prefix.
    settings.game_dir = (dir / "named").string();
    info = Run({"info"});
    EXPECT_NE(info.out.find("game folder:    " + (dir / "named").string()), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("game_dir"), std::string::npos) << info.out;
}

}  // namespace
