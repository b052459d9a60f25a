// kzdnfbox-cli passing patch sets on: export in one home, import in another,
// against the stand-in service, with real packages placed in real game folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CliProcess.h"
#include "selection/PatchSetFile.h"
#include "selection/ShareCode.h"
#include "service/testing/RunningService.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Drives the command line program through whole exchanges of patch sets between separate game
// installs. Each test builds one or more Home folders, runs the program in them as a child process
// against the one service of that test, and judges the outcome by exit code, printed text, the
// files in the game folder and what a further export says. SetUp has to start the service first,
// and a Home has to be made before Run can use it. The registry text below ties a Home to its
// game: four backslashes in the literal become two in the file, which is Wine's escape for one.
const char kUserReg[] =
    "WINE REGISTRY Version 2\n#arch=win64\n\n[Software\\\\Tencent\\\\DNF] 1\n\"InstallPath\"=\"C:\\\\Games\\\\DNF\"\n";

// Every file below `folder` with its content, by relative path.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // The error code overloads keep a missing folder from throwing: it gives an empty map, so "not
    // there before, not there after" compares equal. Only regular files are recorded; an empty
    // directory leaves no trace in the result.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = ReadFile(it->path());
    return files;
}

// A set's patches by id, for comparing sets whose patches share no file.
struct SortedSet {
    // Keyed by id, so the order of the set is lost on purpose: 1008 then 1004 equals 1004 then
    // 1008.
    std::map<int32_t, SetPatch> patches;
    bool operator==(const SortedSet&) const = default;
    // This one with the other set's patch `id` (as the catalogue names it) added.
    SortedSet With(int32_t id) const {
        SortedSet more = *this;
        // The name stays empty because Sorted() blanks it too, which keeps names out of the
        // comparison. The version follows the catalogue's pattern, so With(1008) expects version
        // 1.0.1008, unpinned.
        more.patches[id] = {id, "", "1.0." + std::to_string(id), false};
        return more;
    }
};
// Copies id, version and pin and drops the name. Both sides of a comparison have to come through
// here or through With(), or the names would make them differ.
SortedSet Sorted(const PatchSet& set) {
    SortedSet sorted;
    for (const SetPatch& patch : set.patches) sorted.patches[patch.id] = {patch.id, "", patch.version, patch.pinned};
    return sorted;
}

// One player's machine: the program, its folders and a Wine prefix with the game.
struct Home {
    fs::path root;
    fs::path Program() const { return root / "bin" / "kzdnfbox-cli"; }
    // This is where C:\Games\DNF from kUserReg ends up once the c: link is followed, so the two
    // have to change together.
    fs::path Packs() const { return root / "prefix" / "drive_c" / "Games" / "DNF" / "ImagePacks2"; }
    fs::path Files() const { return root / "bin" / "KZTM Files"; }
};

// Googletest makes a new fixture object for each test, so the service and the temp folder are
// never shared between tests. Homes made within one test do share them, which is what lets a set
// travel from one to the other.
class CliSets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(svc.Start()) << svc.error(); }

    // The name must be new within the test: copying the program and making the link both throw
    // when the target is already there.
    Home MakeHome(const std::string& name) {
        Home home{dir / name};
        fs::create_directories(home.root / "bin");
        // The program is copied rather than run in place because Files() lies beside the
        // executable; a copy per home keeps the package stores apart.
        fs::copy_file(KZ_CLI_EXE, home.Program());
        const fs::path prefix = home.root / "prefix";
        fs::create_directories(home.Packs());
        fs::create_directories(prefix / "dosdevices");
        // A relative link is resolved from the folder that holds it, so this leads from dosdevices
        // to the drive_c of the same prefix, wherever the temp folder is.
        fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
        WriteFile(prefix / "user.reg", kUserReg);
        // The content carries the home's name, so the game's own pack differs between homes and a
        // mix-up would show. Tests that compare whole folders have to allow for that.
        WriteFile(home.Packs() / "sprite_game.NPK", "the game's own " + name);
        return home;
    }

    // Builds the environment afresh for each run. The service's settings are copied and then bent
    // to this home, and every XDG folder lies below its root, so no run picks up the files of
    // another home or of the real user.
    ProcessResult Run(const Home& home, const std::vector<std::string>& args) {
        platform::Settings settings = svc.Settings();
        settings.wineprefix = (home.root / "prefix").string();
        settings.registry_file = (home.root / "own.reg").string();
        std::map<std::string, std::string> env = {{"HOME", (home.root / "home").string()},
                                                  {"XDG_CONFIG_HOME", (home.root / "config").string()},
                                                  {"XDG_DATA_HOME", (home.root / "data").string()},
                                                  {"XDG_CACHE_HOME", (home.root / "cache").string()},
                                                  {"XDG_STATE_HOME", (home.root / "state").string()},
                                                  {"PATH", "/usr/bin:/bin"},
                                                  {"LANG", "C.UTF-8"}};
        for (const std::string& key : platform::Settings::Keys()) {
            std::string upper = key;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // A key such as signing_key becomes KZDNFBOX_SIGNING_KEY. The field is dereferenced at
            // once, so Field() has to know each name that Keys() lists.
            env["KZDNFBOX_" + upper] = *settings.Field(key);
        }
        return RunProcess(home.Program(), args, env, home.root);
    }

    // Applies and deploys `ids` one after another, so that the ledger's order is theirs.
    void Deploy(const Home& home, const std::vector<std::string>& ids) {
        // One run per id instead of one joined list, since the ledger's order is what the tests
        // look at. A failing ASSERT leaves this helper only; the calling test goes on.
        for (const std::string& id : ids) {
            ProcessResult applied = Run(home, {"apply", id, "--deploy"});
            ASSERT_EQ(applied.exitCode, 0) << id << applied.out << applied.err;
        }
    }

    // Returns the first line of the output, which is the share code; `extra` follows the command,
    // for example the path of a file to write the set to. The checks are EXPECTs because an ASSERT
    // cannot be used in a function that returns a value.
    std::string Export(const Home& home, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), extra.begin(), extra.end());
        ProcessResult exported = Run(home, args);
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(exported.out.rfind("KZSET1.", 0), 0u) << exported.out;
        return exported.out.substr(0, exported.out.find('\n'));
    }

    // Shows the state of a home through the program itself: a full export run, decoded again.
    // Tests use it to see which patches, versions and pins the ledger holds after an import.
    PatchSet ExportedSet(const Home& home) {
        PatchSet set;
        SetReadError error;
        EXPECT_TRUE(DecodeShareCode(Export(home), set, error)) << SetReadErrorText(error);
        return set;
    }

    service::testing::RunningService svc;
    testsupport::TempDir dir;
};

TEST_F(CliSets, ExportedInOneHomeImportedInAFreshOneGivesTheSameGameByteForByte) {
    Home first = MakeHome("first");
    // The ids are deliberately out of numeric order. Finding 1004 first and 1010 last below shows
    // that the export keeps the order of deployment and does not sort.
    Deploy(first, {"1004", "1003", "1010"});
    ASSERT_EQ(Run(first, {"pin", "1003"}).exitCode, 0);
    const std::string code = Export(first, {(dir / "set.json").string()});
    const PatchSet set = ExportedSet(first);
    ASSERT_EQ(set.patches.size(), 3u);
    EXPECT_EQ(set.patches[0].id, 1004);
    EXPECT_EQ(set.patches[2].id, 1010);
    EXPECT_EQ(set.patches[1].version, "1.0.1003");
    EXPECT_TRUE(set.patches[1].pinned);
    EXPECT_FALSE(set.patches[0].pinned);
    EXPECT_FALSE(set.patches[0].name.empty()) << "the catalogue's name goes along";
    PatchSet fromFile;
    SetReadError error;
    ASSERT_TRUE(ReadPatchSetFile(ReadFile(dir / "set.json"), fromFile, error)) << SetReadErrorText(error);
    EXPECT_EQ(fromFile, set) << "the file and the code carry the same set";

    const auto game = Tree(first.Packs());
    for (const std::string& input : {code, (dir / "set.json").string()}) {
        // The two inputs differ in length, and that length makes the name of the home, so each
        // pass gets a folder of its own.
        Home fresh = MakeHome("fresh" + std::to_string(input.size()));
        // MakeHome wrote this home's own name into the pack. Giving it the first home's text makes
        // the whole trees comparable, the game's own file included.
        WriteFile(fresh.Packs() / "sprite_game.NPK", "the game's own first");
        ProcessResult imported = Run(fresh, {"import", input});
        ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
        EXPECT_NE(imported.out.find("add      1004"), std::string::npos) << imported.out;
        EXPECT_EQ(Tree(fresh.Packs()), game) << "the same files in the game, byte for byte";
        EXPECT_EQ(ExportedSet(fresh), set) << "the same patches, versions, pins and order";
        // Repeated with the code even when the first import read the file: if both carry the same
        // set, nothing is left to do.
        ProcessResult again = Run(fresh, {"import", code});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << again.out;
    }
}

TEST_F(CliSets, MergeKeepsTheOthersBelowAndReplaceLeavesTheSetAlone) {
    Home friendHome = MakeHome("friend");
    Deploy(friendHome, {"1003", "1004"});
    const std::string code = Export(friendHome);
    const auto friendGame = Tree(friendHome.Packs());

    Home mine = MakeHome("mine");
    // Taken before anything is deployed, so it holds just the game's own pack.
    const auto untouched = Tree(mine.Packs());
    // 1004 is in both homes and 1008 only here, so the merge has a patch to add, one to leave
    // alone and one that must survive.
    Deploy(mine, {"1008", "1004"});
    ProcessResult merged = Run(mine, {"import", code});
    ASSERT_EQ(merged.exitCode, 0) << merged.out << merged.err;
    EXPECT_NE(merged.out.find("plan (merge):"), std::string::npos) << merged.out;
    EXPECT_EQ(merged.out.find("remove"), std::string::npos) << merged.out;
    // These patches share no file, so no order among them shows in the game.
    EXPECT_EQ(Sorted(ExportedSet(mine)), Sorted(ExportedSet(friendHome)).With(1008)) << "the others stay";
    ProcessResult again = Run(mine, {"import", code});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("nothing to change"), std::string::npos) << "taken over once is taken over\n" << again.out;

    ProcessResult dry = Run(mine, {"import", code, "--replace", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("remove   1008"), std::string::npos) << dry.out;
    ProcessResult replaced = Run(mine, {"import", code, "--replace"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.out << replaced.err;
    auto game = Tree(mine.Packs());
    // The own pack holds "mine" here and "friend" there. It is therefore checked against its
    // earlier state and then erased from both sides, so that the remaining files can be compared
    // directly.
    EXPECT_EQ(game.at("sprite_game.NPK"), untouched.at("sprite_game.NPK"));
    game.erase("sprite_game.NPK");
    auto expected = friendGame;
    expected.erase("sprite_game.NPK");
    EXPECT_EQ(game, expected) << "only the set's files besides the game's own";
    EXPECT_EQ(Sorted(ExportedSet(mine)), Sorted(ExportedSet(friendHome)));
}

TEST_F(CliSets, APatchTheCatalogueNoLongerHasIsSkippedAndNamed) {
    PatchSet set;
    // The second id is unknown to the catalogue, so the name printed for it can only come from the
    // set. That is why a set carries names at all.
    set.patches = {{1003, "简约界面", "1.0.1003", false}, {99999, "已下架的补丁", "3.0", false}};
    Home home = MakeHome("home");
    ProcessResult imported = Run(home, {"import", EncodeShareCode(set)});
    // Code 20 tells a partly fulfilled import from a full one (0) and from a refused input (21).
    EXPECT_EQ(imported.exitCode, 20) << imported.out << imported.err;
    EXPECT_NE(imported.out.find("skip     99999 已下架的补丁  (the catalogue no longer has it)"), std::string::npos)
        << imported.out;
    EXPECT_NE(imported.err.find("skipped 99999 已下架的补丁"), std::string::npos) << imported.err;
    const PatchSet now = ExportedSet(home);
    ASSERT_EQ(now.patches.size(), 1u);
    EXPECT_EQ(now.patches[0].id, 1003) << "the rest is taken over";
}

// A version the catalogue no longer offers: from the package store when it
// holds it (offline too), else the current one with the difference said.
TEST_F(CliSets, AnOlderVersionComesFromTheStoreElseTheCurrentOneIsSaid) {
    Home home = MakeHome("home");
    // Without --deploy the package still lands in the program's own folders, which is enough to
    // fill the store for the steps below.
    ASSERT_EQ(Run(home, {"apply", "1003"}).exitCode, 0);
    fs::path versionFile;
    for (const auto& entry : fs::recursive_directory_iterator(home.Files()))
        if (entry.path().filename() == ".kz-version" && entry.path().parent_path().filename() == "kz_1003")
            versionFile = entry.path();
    ASSERT_FALSE(versionFile.empty());
    WriteFile(versionFile, "0.9");  // the store holds an older version of the package
    PatchSet set;
    set.patches = {{1003, "", "0.9", false}};
    ProcessResult offline = Run(home, {"import", EncodeShareCode(set), "--offline"});
    // The run ends with 16 and not 0, yet the patch is taken over: the export below finds version
    // 0.9.
    EXPECT_EQ(offline.exitCode, 16) << offline.out << offline.err;
    EXPECT_NE(offline.out.find("add      1003 "), std::string::npos) << offline.out;
    EXPECT_NE(offline.out.find("0.9 (from the package store)"), std::string::npos) << offline.out;
    EXPECT_EQ(ExportedSet(home).patches.at(0).version, "0.9");

    // Version 0.8 is neither in the store (0.9) nor in the catalogue (1.0.1003), so the import
    // falls back to the current one, and the ledger then names what was really taken, not what the
    // set asked for.
    set.patches = {{1003, "", "0.8", false}};
    ProcessResult current = Run(home, {"import", EncodeShareCode(set)});
    EXPECT_EQ(current.exitCode, 20) << current.out << current.err;
    EXPECT_NE(current.out.find("update   1003"), std::string::npos) << current.out;
    EXPECT_NE(current.out.find("the set has version 0.8; the catalogue offers only 1.0.1003"), std::string::npos)
        << current.out;
    EXPECT_EQ(ExportedSet(home).patches.at(0).version, "1.0.1003");
}

// Whatever the import is given, a dry run and a refused input change nothing
// in the game, the ledger or the program's folders.
TEST_F(CliSets, ADryRunAndEveryRefusedInputChangeNothing) {
    Home home = MakeHome("home");
    // One deployed patch gives the rows something to lose: a --replace that really ran would take
    // 1004 out.
    Deploy(home, {"1004"});
    PatchSet set;
    set.patches = {{1003, "", "1.0.1003", true}};
    const std::string code = EncodeShareCode(set);
    WriteFile(dir / "not-a-set.json", R"({"code": 200, "data": []})");
    WriteFile(dir / "newer.json", R"({"kzdnfbox": "patch-set", "format": 9, "patches": []})");
    std::string cut = WritePatchSetFile(set);
    WriteFile(dir / "cut.json", cut.substr(0, cut.size() / 2));
    std::string damaged = code;
    // The prefix "KZSET1." is seven characters long, so index 10 lies in the data behind it.
    // Swapping in A or B guarantees a change whatever stood there.
    damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    // Unusable input ends with 21, a missing argument with 2 and a dry run with 0. The KZSET7 row
    // changes just the digit in the prefix, and the touch row would leave a file behind if a shell
    // ever saw it.
    const std::vector<Row> rows = {
        {{"import", code, "--dry-run"}, 0, "add      1003"},
        {{"import", code, "--dry-run", "--replace"}, 0, "remove   1004"},
        {{"import", damaged}, 21, "checksum does not match"},
        {{"import", code.substr(0, code.size() - 4)}, 21, "cut short"},
        {{"import", "KZSET7." + code.substr(7)}, 21, "newer version of the program"},
        {{"import", (dir / "not-a-set.json").string()}, 21, "neither a share code nor a patch set file"},
        {{"import", (dir / "newer.json").string()}, 21, "newer version of the program"},
        {{"import", (dir / "cut.json").string()}, 21, "cut short"},
        {{"import", (dir / "missing.json").string()}, 21, "missing"},
        {{"import", "$(touch " + (dir / "ran").string() + ")"}, 21, "cannot be read"},
        {{"import"}, 2, "needs a share code"},
    };
    // Both snapshots are taken once and compared after every row, so the first row that changes
    // something is the one that gets named.
    const auto game = Tree(home.Packs());
    const auto files = Tree(home.Files());
    for (const Row& row : rows) {
        ProcessResult result = Run(home, row.args);
        EXPECT_EQ(result.exitCode, row.exitCode) << row.args.back() << result.out << result.err;
        EXPECT_NE((result.out + result.err).find(row.says), std::string::npos) << row.args.back() << result.out << result.err;
        EXPECT_EQ(Tree(home.Packs()), game) << row.args.back();
        EXPECT_EQ(Tree(home.Files()), files) << row.args.back();
    }
    EXPECT_FALSE(fs::exists(dir / "ran")) << "a code is never run";
}

}  // namespace

namespace {

// The set goes out without the service and without the answer cache: the
// ledger keeps each patch's name, version and pin.
TEST_F(CliSets, ExportNeedsNoServiceAndNoCache) {
    Home home = MakeHome("home");
    Deploy(home, {"1003"});
    // Stopped only after the deployment, which needs the packages. From here on whatever the
    // export says has to come from the disk.
    svc.Stop();
    ProcessResult cached = Run(home, {"export"});
    ASSERT_EQ(cached.exitCode, 0) << cached.err;
    PatchSet set;
    SetReadError error;
    ASSERT_TRUE(DecodeShareCode(cached.out.substr(0, cached.out.find('\n')), set, error)) << SetReadErrorText(error);
    ASSERT_EQ(set.patches.size(), 1u);
    // Copied out, because the second decoding below writes into the same set.
    const SetPatch named = set.patches[0];
    EXPECT_FALSE(named.name.empty());

    ProcessResult bare = Run(home, {"export", "--no-cache"});
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    ASSERT_TRUE(DecodeShareCode(bare.out.substr(0, bare.out.find('\n')), set, error)) << SetReadErrorText(error);
    EXPECT_EQ(set.patches.at(0), named);
}

}  // namespace

namespace {

// A package of the set that cannot be downloaded stops the import before the
// game is touched, --replace too: nothing is taken out or placed.
TEST_F(CliSets, APackageThatCannotBeHadLeavesTheGameAsItWas) {
    Home home = MakeHome("home");
    Deploy(home, {"1008"});
    PatchSet set;
    set.patches = {{1003, "", "1.0.1003", false}, {1004, "", "1.0.1004", false}};
    // Only the second package fails. 1003 can still be fetched, so an import that placed packages
    // one by one would be caught here, as would one that took 1008 out first.
    ASSERT_TRUE(svc.SetFault("error500@/files/packages/kz_1004.zip"));
    const auto game = Tree(home.Packs());
    ProcessResult imported = Run(home, {"import", EncodeShareCode(set), "--replace"});
    EXPECT_EQ(imported.exitCode, 7) << imported.out << imported.err;
    EXPECT_NE(imported.err.find("nothing in the game was changed"), std::string::npos) << imported.err;
    EXPECT_EQ(Tree(home.Packs()), game);
    const PatchSet now = ExportedSet(home);
    ASSERT_EQ(now.patches.size(), 1u);
    EXPECT_EQ(now.patches[0].id, 1008);

    svc.ClearFaults();
    ProcessResult again = Run(home, {"import", EncodeShareCode(set), "--replace"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    // Two patches mean that the set went in and that 1008, which is not part of it, went out.
    EXPECT_EQ(ExportedSet(home).patches.size(), 2u);
}

}  // namespace
