// The game found in whichever launcher's Wine prefix holds it: fixture homes
// (HOME pointed at a temp folder) with the layouts of Wine, Lutris, Bottles,
// Steam's Proton and PlayOnLinux.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "state/CAppData.h"
#include "env/FindGameInPrefixes.h"
#include "env/LauncherPrefixes.h"
#include "platform/NativePath.h"
#include "env/ResolveGameFolder.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::WriteFile;

namespace {

// Copies the text, because a later setenv may invalidate the pointer getenv returned. An unset
// variable gives nullopt and so stays distinct from one set to an empty string.
std::optional<std::string> SavedVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A variable that was unset is removed again, not left behind as an empty string.
void RestoreVariable(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
}

// Runs each test with its own HOME, settings and CAppData. All three are process-wide, so TearDown
// puts the environment back and resets the rest; otherwise a later test would search this test's
// deleted folders.
class GameSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("WINEPREFIX");
        // The registry file goes into the temp folder too, so an entry in the default one cannot
        // influence where the game is found.
        platform::Settings settings = platform::Settings::Defaults();
        settings.registry_file = (dir / "own.reg").string();
        platform::Settings::Set(settings);
        CAppData::GetInstance().Reset();
    }
    void TearDown() override {
        RestoreVariable("HOME", m_home);
        RestoreVariable("WINEPREFIX", m_winePrefix);
        platform::Settings::Set(platform::Settings::Defaults());
        CAppData::GetInstance().Reset();
    }

    // A prefix with drive C: whose registry names C:\Games\DNF (or nothing).
    static void MakePrefix(const fs::path& prefix, bool withEntry = true) {
        // Creating the folders also creates the missing parents, home included. The link target is
        // relative to dosdevices, so "../drive_c" is the prefix's own drive. Creating the link a
        // second time throws, so call this once for each prefix.
        fs::create_directories(prefix / "drive_c");
        fs::create_directories(prefix / "dosdevices");
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
        std::string reg = "WINE REGISTRY Version 2\n#arch=win64\n\n";
        // The backslashes are escaped twice, once for C++ and once for the registry format: the
        // file holds C:\\Games\\DNF, which reads as C:\Games\DNF.
        if (withEntry) reg += "[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"C:\\\\Games\\\\DNF\"\n";
        WriteFile(prefix / "user.reg", reg);
    }
    // Makes the folder that the entry from MakePrefix names. The path returned goes through
    // drive_c, while a search may arrive through dosdevices/c:, so compare the two in canonical
    // form.
    static fs::path Install(const fs::path& prefix) {
        fs::create_directories(prefix / "drive_c" / "Games" / "DNF" / "ImagePacks2");
        return prefix / "drive_c" / "Games" / "DNF";
    }

    // Every launcher's layout, each prefix naming the game (not installed), plus
    // a broken Lutris file, a Lutris file naming a missing prefix and a broken
    // library list in the Flatpak Steam. The prefixes in search order.
    std::vector<LauncherPrefix> BuildHome() {
        const fs::path lutrisElsewhere = dir / "lutris-prefix", lib2 = dir / "library2";
        const fs::path steam = home / ".local/share/Steam", flatSteam = home / ".var/app/com.valvesoftware.Steam/.local/share/Steam";
        // This list is the expected answer, order included. No Lutris file names Games/zzz, so it
        // has to be found by looking in the Games folder itself, after the prefixes that the files
        // name.
        std::vector<LauncherPrefix> order = {
            {"WINEPREFIX", dir / "env-prefix"},
            {"Wine", home / ".wine"},
            {"Lutris", lutrisElsewhere},
            {"Lutris", home / "Games/dnf"},
            {"Lutris", home / "Games/zzz"},
            {"Bottles", home / ".local/share/bottles/bottles/DNF"},
            {"Bottles", home / ".var/app/com.usebottles.bottles/data/bottles/bottles/Game"},
            {"Proton", home / ".steam/steam/steamapps/compatdata/123/pfx"},  // reached through the link first
            {"Proton", lib2 / "steamapps/compatdata/456/pfx"},
            {"Proton", flatSteam / "steamapps/compatdata/789/pfx"},
            {"PlayOnLinux", home / ".PlayOnLinux/wineprefix/DNF"},
        };
        // The entry under .steam/steam is left out because that path is to become a link. Making
        // the prefix here would create real folders in its place, and creating the link below
        // would then throw.
        for (const LauncherPrefix& p : order)
            if (p.prefix.string().find(".steam/steam") == std::string::npos) MakePrefix(p.prefix);
        // The same prefix as the .steam/steam entry of the list, made through its real path.
        MakePrefix(steam / "steamapps/compatdata/123/pfx");
        fs::create_directories(home / ".steam");
        fs::create_directory_symlink("../.local/share/Steam", home / ".steam/steam");
        // Steam's own folder is listed here beside library2, so prefix 123 can be reached through
        // the link, the real path and this list. It must still be reported once, under the path
        // that comes first.
        WriteFile(steam / "steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                                                             steam.string() + "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                                                             lib2.string() + "\"\n\t}\n}\n");
        // The text breaks off inside a quoted string. The list is unusable, yet prefix 789 is
        // expected all the same, because it lies in this Steam's own folder and needs no list.
        WriteFile(flatSteam / "steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" \"/x ");
        WriteFile(home / ".config/lutris/games/dnf-1.yml", "game:\n  prefix: " + lutrisElsewhere.string() + "\n");
        // Well formed, but the prefix does not exist. It is dropped without a log line, unlike the
        // broken files.
        WriteFile(home / ".config/lutris/games/gone-2.yml", "game:\n  prefix: /nowhere/at/all\n");
        // YAML does not allow a tab as indentation, which is what makes this file broken.
        WriteFile(home / ".local/share/lutris/games/broken-3.yml", "game:\n\tprefix: /x\n");
        // The tilde must expand to the test's HOME. The result is Games/dnf, which a look through
        // the Games folder finds as well, so this too checks that a prefix is listed once.
        WriteFile(home / ".local/share/lutris/games/dnf-4.yml", "game:\n  prefix: ~/Games/dnf\n");
        fs::create_directories(home / ".PlayOnLinux/wineprefix");
        ::setenv("WINEPREFIX", (dir / "env-prefix").c_str(), 1);
        return order;
    }

    // Must stay declared before home, which is built from it; members are initialised in the order
    // of declaration.
    testsupport::TempDir dir;
    fs::path home = dir / "home";

private:
    // These initialisers run when the fixture is constructed, before SetUp changes the variables,
    // so they hold the values from outside the test.
    std::optional<std::string> m_home = SavedVariable("HOME"), m_winePrefix = SavedVariable("WINEPREFIX");
};

// Turns each entry into one line of text, so that a failed comparison prints readable paths.
std::vector<std::string> Describe(const std::vector<LauncherPrefix>& list) {
    std::vector<std::string> lines;
    for (const LauncherPrefix& p : list) lines.push_back(p.launcher + " " + p.prefix.string());
    return lines;
}

TEST_F(GameSearchTest, EveryLauncherIsSearchedInOrderEachPrefixOnceAndBrokenFilesAreSkipped) {
    const std::vector<LauncherPrefix> order = BuildHome();
    platform::DebugOutputCapture capture;
    // Comparing whole lists checks the order, the launcher names and the absence of duplicates at
    // once.
    EXPECT_EQ(Describe(LauncherPrefixes()), Describe(order));
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u) << "one line per broken launcher file";
    // The lines come in search order, the Lutris file before the Flatpak Steam's library list.
    EXPECT_NE(lines[0].find("broken-3.yml"), std::string::npos);
    EXPECT_NE(lines[1].find("com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf"), std::string::npos);

    // An empty home has nothing to offer and nothing to complain about.
    testsupport::TempDir empty;
    platform::DebugOutputCapture quiet;
    // Home and WINEPREFIX are passed as arguments here, so the variables BuildHome has set play no
    // part.
    EXPECT_TRUE(LauncherPrefixes(empty.path(), "").empty());
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(GameSearchTest, TheFirstPrefixWhoseEntryNamesAnExistingFolderWins) {
    const std::vector<LauncherPrefix> order = BuildHome();
    // With true the search ends at the first hit. Nothing is installed yet, so it goes through all
    // 11 prefixes; each entry is read, but its folder is missing.
    PrefixSearch none = FindGameInPrefixes(order, true);
    EXPECT_EQ(none.chosen, -1);
    ASSERT_EQ(none.looked.size(), order.size());
    EXPECT_EQ(none.looked[0].installPath, u"C:\\Games\\DNF");
    EXPECT_FALSE(none.looked[0].folderExists);
    // Installing from the last prefix to the first: each time the newest, being
    // earliest in the order, wins, and the search stops there.
    for (size_t i = order.size(); i-- > 0;) {
        const fs::path folder = Install(order[i].prefix);
        PrefixSearch search = FindGameInPrefixes(order, true);
        ASSERT_EQ(search.chosen, static_cast<int>(i)) << order[i].prefix;
        // The search must stop at the winner. With i = 10 all 11 prefixes are looked at, with i =
        // 0 just one.
        EXPECT_EQ(search.looked.size(), i + 1);
        // Canonical paths are needed because prefix 123 is reached through the .steam/steam link
        // and drive C: through the one in dosdevices.
        EXPECT_EQ(fs::canonical(search.looked[i].folder), fs::canonical(folder));
        EXPECT_EQ(FindGameInPrefixes(order, false).looked.size(), order.size()) << "info looks at all";
    }
}

TEST_F(GameSearchTest, EntriesThatNameNoUsableFolderAreSkipped) {
    // Each row's line goes into the first prefix, while the second holds a good install
    // throughout. A usable entry therefore gives index 0, and an unusable one must let the search
    // go on to index 1 instead of ending it.
    struct Row {
        const char* reg;  // the InstallPath line, or none
        bool wins;
    } rows[] = {
        {"\"InstallPath\"=\"C:\\\\Games\\\\DNF\"", true},
        {"\"InstallPath\"=\"c:\\\\games\\\\dnf\\\\\"", true},        // Wine's letter case, final backslash
        {"\"InstallPath\"=\"D:\\\\Games\\\\DNF\"", false},           // no drive D:
        {"\"InstallPath\"=\"C:\\\\Games\\\\DNF\\\\DNF.exe\"", false},  // a file, not a folder
        {"\"InstallPath\"=dword:00000001", false},
        {nullptr, false},
    };
    const fs::path first = dir / "first", second = dir / "second";
    MakePrefix(first, false);
    Install(first);
    // The file has to exist, so that the row naming DNF.exe is refused for not being a folder and
    // not merely for being absent.
    WriteFile(first / "drive_c/Games/DNF/DNF.exe", "MZ");
    MakePrefix(second);
    Install(second);
    for (const Row& row : rows) {
        std::string reg = "WINE REGISTRY Version 2\n#arch=win64\n\n";
        if (row.reg) reg += std::string("[Software\\\\Tencent\\\\DNF] 1\n") + row.reg + "\n";
        // Replaces the whole registry file on each round, so no entry is left over from the row
        // before.
        WriteFile(first / "user.reg", reg);
        PrefixSearch search = FindGameInPrefixes({{"Wine", first}, {"Bottles", second}}, true);
        EXPECT_EQ(search.chosen, row.wins ? 0 : 1) << (row.reg ? row.reg : "(no entry)");
    }
}

TEST_F(GameSearchTest, FifosAndOversizedFilesAreSkippedWithALineAndNeverWaitedOn) {
    const fs::path steam = home / ".local/share/Steam", lutris = home / ".config/lutris/games";
    const fs::path proton = steam / "steamapps/compatdata/1/pfx";
    fs::create_directories(steam / "steamapps");
    fs::create_directories(lutris);
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
    // Code that opened it without care would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((steam / "steamapps/libraryfolders.vdf").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((lutris / "fifo-1.yml").c_str(), 0600), 0);
    // Sparse: past the bound without a byte on disk; the prefix it names is never read.
    WriteFile(lutris / "huge-2.yml", "game:\n  prefix: " + (dir / "huge-prefix").string() + "\n");
    // One byte past the bound: 1 MB is 1048576 bytes and the file gets 1048577.
    fs::resize_file(lutris / "huge-2.yml", (uint64_t{1} << 20) + 1);
    // The prefix really exists, so its absence from the list below can only mean that the
    // oversized file was not used.
    MakePrefix(dir / "huge-prefix");
    MakePrefix(home / ".wine");
    // The regular file must go first, since mkfifo fails on a path that exists.
    fs::remove(home / ".wine/user.reg");
    ASSERT_EQ(::mkfifo((home / ".wine/user.reg").c_str(), 0600), 0);
    MakePrefix(proton);
    Install(proton);

    platform::DebugOutputCapture capture;
    const std::vector<LauncherPrefix> prefixes = LauncherPrefixes();
    // Wine's prefix is still listed, as its registry is not read until the search. Proton's is
    // found although the library list beside it cannot be used.
    EXPECT_EQ(Describe(prefixes), Describe({{"Wine", home / ".wine"}, {"Proton", proton}}));
    // False makes the search look at both prefixes, so the entry of each can be checked.
    PrefixSearch search = FindGameInPrefixes(prefixes, false);
    ASSERT_EQ(search.looked.size(), 2u);
    EXPECT_EQ(search.looked[0].installPath, u"") << "a FIFO in user.reg's place holds no entry";
    EXPECT_EQ(search.chosen, 1);
    // The order follows the work: LauncherPrefixes reports the Lutris files and then Steam's, and
    // the registry line comes last because FindGameInPrefixes runs after it.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{
                                   "launcher file skipped: " + (lutris / "fifo-1.yml").string() + ": not a regular file",
                                   "launcher file skipped: " + (lutris / "huge-2.yml").string() + ": too large (over 1 MB)",
                                   "launcher file skipped: " + (steam / "steamapps/libraryfolders.vdf").string() +
                                       ": not a regular file",
                                   "registry file skipped: " + (home / ".wine/user.reg").string() + ": not a regular file",
                               }));
}

TEST_F(GameSearchTest, ResolveGameFolderSearchesOnlyWithoutAPrefixAndGameDirWinsOverAll) {
    const std::vector<LauncherPrefix> order = BuildHome();
    ::unsetenv("WINEPREFIX");
    // The two broken files are removed because each would add a log line of its own, and the tests
    // below count the lines.
    fs::remove(home / ".local/share/lutris/games/broken-3.yml");
    fs::remove(home / ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf");
    // Index 5 is the first Bottles prefix. The Wine and Lutris prefixes ahead of it name the game
    // too, but have no folder for it.
    const fs::path bottle = order[5].prefix;
    // The capture lives only for one call, so each result holds just the lines of that run. The
    // folder is read back from CAppData, where ResolveGameFolder leaves it.
    auto resolve = [](std::vector<std::string>* lines = nullptr) {
        platform::DebugOutputCapture capture;
        ResolveGameFolder();
        if (lines) *lines = capture.Lines();
        return CAppData::GetInstance().m_strGameDir;
    };

    // Nothing installed: the default prefix (~/.wine) answers as before, and the log says so.
    std::vector<std::string> lines;
    // Only drive_c is made canonical, because Games/DNF does not exist in this prefix and
    // fs::canonical fails on a missing path.
    EXPECT_EQ(resolve(&lines), WidePath(fs::canonical(home / ".wine/drive_c") / "Games" / "DNF"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find((home / ".wine").string()), std::string::npos);
    EXPECT_EQ(lines[1], "通过注册表查找游戏路径：");

    // Installed in a bottle: found there, and the prefix chosen is named.
    const fs::path folder = fs::canonical(Install(bottle));
    EXPECT_EQ(resolve(&lines), WidePath(folder));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "游戏所在的Wine前缀：" + bottle.string() + " (Bottles)");
    EXPECT_EQ(lines[2], folder.string());

    // A prefix that is set is the only one read.
    platform::Settings settings = platform::Settings::Get();
    // The bottle still holds an installed game. That the answer is nevertheless the missing folder
    // in .wine shows that a set prefix is final, with no fallback to the search. The line naming
    // the chosen prefix is gone, which leaves two.
    settings.wineprefix = (home / ".wine").string();
    platform::Settings::Set(settings);
    EXPECT_EQ(resolve(&lines), WidePath(fs::canonical(home / ".wine/drive_c") / "Games" / "DNF"));
    EXPECT_EQ(lines.size(), 2u);

    // game_dir names the folder, whatever the prefixes say.
    settings.game_dir = (dir / "my game").string();
    platform::Settings::Set(settings);
    EXPECT_EQ(resolve(&lines), WidePath(dir / "my game"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("game_dir"), std::string::npos);
}

}  // namespace
