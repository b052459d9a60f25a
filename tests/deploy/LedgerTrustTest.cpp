// The ledger is trusted only for what the deployer writes: an edited record
// (another folder, a way out of ImagePacks2, a name that is no NPK name), a
// folder that now leads elsewhere or a FIFO in the ledger's place makes it
// damaged, and then nothing inside or outside the game is read or changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <functional>

#include "DeployFixture.h"
#include "deploy/CDeployLedger.h"

namespace fs = std::filesystem;
using Action = RemovedFile::Action;

namespace {

// Deploys patch 1 and then hands each test a real ledger to damage. The patch's a.NPK lies over a
// game file, so an original is kept for it, while b.NPK lies over nothing. Patch 2 is packaged but
// not deployed, which leaves the tests a well-formed deploy to attempt on a damaged ledger.
class LedgerTrust : public DeployFixture {
public:
    // For the table's rows, which damage the scene from outside the fixture.
    using DeployFixture::Data;
    using DeployFixture::dir;
    using DeployFixture::Packs;

    void SetUp() override {
        GameFile("!!!KZ_a.NPK", "original a");
        PackageFile(1, "!!!KZ_a.NPK", "patch 1 a");
        PackageFile(1, "!!!KZ_b.NPK", "patch 1 b");
        PackageFile(2, "!!!KZ_c.NPK", "patch 2 c");
        ASSERT_TRUE(Deploy(1));
        // A folder outside the game with the very names and bytes the ledger records.
        testsupport::WriteFile(Outside() / "!!!KZ_a.NPK", "patch 1 a");
        testsupport::WriteFile(Outside() / "!!!KZ_b.NPK", "patch 1 b");
        // Both texts are taken after the deploy. The folder is in canonical form because
        // EditLedger matches plain text: a different spelling would not be found, and the ledger
        // would be written back undamaged.
        ledgerText = testsupport::ReadFile(Data() / "ledger.json");
        packsText = fs::canonical(Packs()).string();
    }
    // The last component is ImagePacks2 as well, so the folder's name alone does not tell it from
    // the game's.
    fs::path Outside() const { return dir / "outside" / "ImagePacks2"; }
    // The ledger with every `from` replaced by `to`.
    void EditLedger(const std::string& from, const std::string& to) {
        // Starts from the text saved in SetUp, not from the file on disk, so a second call
        // discards the first call's edit.
        std::string text = ledgerText;
        // The search resumes behind the inserted text. One row replaces the folder with a longer
        // path that begins with that same folder; resuming at the match itself would find it again
        // forever.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        testsupport::WriteFile(Data() / "ledger.json", text);
    }
    std::map<std::string, std::string> OutsideFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Outside()))
            files[entry.path().filename().string()] = testsupport::ReadFile(entry.path());
        return files;
    }

    std::string ledgerText, packsText;
};

// One row of the table: `apply` runs on the fixture after SetUp, and `cause` is matched as a
// substring of the error, so it may be just the telling part of the message.
struct Damage {
    const char* what;
    std::function<void(LedgerTrust&)> apply;
    const char* cause;    // in the refusal
    bool seenWithoutGame; // also refused when the game folder is not known
};

class LedgerTrustTable : public LedgerTrust, public ::testing::WithParamInterface<Damage> {};

TEST_P(LedgerTrustTable, DeployStatusAndRemoveRefuseAndTouchNothing) {
    const Damage& damage = GetParam();
    // The damage comes before the snapshots, so that what it moves or links itself belongs to the
    // state that must stay unchanged.
    damage.apply(*this);
    const auto game = Game();
    const auto outside = OutsideFiles();
    // Opening a FIFO for reading blocks until a writer opens it, so reading it here would hang the
    // test.
    const bool regular = fs::is_regular_file(Data() / "ledger.json");  // a FIFO is not read here either
    const std::string ledger = regular ? testsupport::ReadFile(Data() / "ledger.json") : "";

    // The empty path stands for a game folder that is not known. A row with seenWithoutGame false
    // runs only the first pass.
    for (const fs::path& gameDir : {dir / "game", fs::path()}) {
        if (gameDir.empty() && !damage.seenWithoutGame) continue;
        const std::string when = std::string(damage.what) + (gameDir.empty() ? ", game not known" : "");
        CGameDeployer deployer(Data(), gameDir);
        std::vector<DeployedPatchStatus> patches;
        std::string error;
        EXPECT_FALSE(deployer.Status(patches, error)) << when;
        EXPECT_NE(error.find(damage.cause), std::string::npos) << when << ": " << error;
        EXPECT_TRUE(patches.empty()) << when;

        std::vector<RemovedFile> removed;
        std::vector<int32_t> notDeployed;
        // Cleared before the next call, so a cause left by the previous one cannot satisfy the
        // check.
        error.clear();
        EXPECT_FALSE(deployer.Remove({1}, removed, notDeployed, error)) << when;
        EXPECT_NE(error.find(damage.cause), std::string::npos) << when << ": " << error;
        EXPECT_TRUE(removed.empty()) << when;
        error.clear();
        // Patch 2 shares no file with patch 1 and its package is in order, so the refusal has to
        // come from the ledger. Had it been placed, c.NPK would show up in the comparison after
        // the loop.
        EXPECT_FALSE(deployer.Deploy({2, "p", "1", Source(2)}, dir / "game", error)) << when;
        EXPECT_NE(error.find(damage.cause), std::string::npos) << when << ": " << error;
    }
    EXPECT_EQ(Game(), game) << damage.what;
    EXPECT_EQ(OutsideFiles(), outside) << damage.what;
    if (regular) {
        EXPECT_EQ(testsupport::ReadFile(Data() / "ledger.json"), ledger) << damage.what;
    }
}

// The number rows keep the JSON well formed: `"size": 9` becomes `"size": 2.5, "was": 9`, so the
// old value moves to another key and only the number under test is wrong. EditLedger does this at
// every occurrence.
INSTANTIATE_TEST_SUITE_P(
    Damages, LedgerTrustTable,
    ::testing::Values(
        Damage{"another folder", [](LedgerTrust& t) { t.EditLedger(t.packsText, fs::canonical(t.Outside()).string()); },
               "record 1 (tool 1): its folder", false},
        Damage{"../ inside the folder",
               [](LedgerTrust& t) { t.EditLedger(t.packsText, t.packsText + "/../../outside/ImagePacks2"); },
               "record 1 (tool 1): its folder", true},
        Damage{"a name that is no NPK name", [](LedgerTrust& t) { t.EditLedger("!!!KZ_b.NPK", "!!!KZ_b.txt"); },
               "record 1 (tool 1): the file name \"!!!KZ_b.txt\" is not a plain NPK name", true},
        Damage{"a name with a /",
               [](LedgerTrust& t) { t.EditLedger("\"!!!KZ_b.NPK\"", "\"../../outside/ImagePacks2/!!!KZ_b.NPK\""); },
               "is not a plain NPK name", true},
        Damage{"a folder through a symlink",
               [](LedgerTrust& t) {
                   // The link stands for the parent folder, so the recorded path still ends in
                   // ImagePacks2 and contains no "..".
                   fs::create_directory_symlink(t.dir / "outside", t.dir / "link");
                   t.EditLedger(t.packsText, (t.dir / "link" / "ImagePacks2").string());
               },
               "leads elsewhere", true},
        Damage{"ImagePacks2 turned into a symlink out of the game",
               [](LedgerTrust& t) {
                   // The real folder has to move away first, since a symlink cannot be created
                   // under a name in use. The ledger's text stays as it was; only what its path
                   // leads to changes.
                   fs::rename(t.Packs(), t.dir / "moved");
                   fs::create_directory_symlink(t.Outside(), t.Packs());
               },
               "leads elsewhere", true},
        // Numbers an integer cannot hold: each would be undefined behaviour once converted.
        Damage{"a tool id beyond 32 bits",
               [](LedgerTrust& t) { t.EditLedger("\"tool_id\":", "\"tool_id\": 1e12, \"was\":"); },
               "a field is missing or of the wrong kind", true},
        Damage{"a size beyond every integer",
               [](LedgerTrust& t) { t.EditLedger("\"size\":", "\"size\": 1e400, \"was\":"); },
               "a file entry lacks a field or has one of the wrong kind", true},
        Damage{"a size with a fraction",
               [](LedgerTrust& t) { t.EditLedger("\"size\":", "\"size\": 2.5, \"was\":"); },
               "a file entry lacks a field or has one of the wrong kind", true},
        Damage{"a FIFO in the ledger's place",
               [](LedgerTrust& t) {
                   // mkfifo fails on an existing name, so the ledger goes first.
                   fs::remove(t.Data() / "ledger.json");
                   // A failed ASSERT returns from this lambda only, not from the test that called
                   // it.
                   ASSERT_EQ(::mkfifo((t.Data() / "ledger.json").c_str(), 0600), 0);
               },
               "not a regular file", true}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        // Test names may not contain spaces or punctuation, so only letters and digits stay: "a
        // name with a /" becomes "anamewitha". Two rows must not shrink to the same name.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST_F(LedgerTrust, ASwappedKeptOriginalIsNotPutBackAndStaysRecorded) {
    CDeployLedger ledger(Data());
    std::string error;
    ASSERT_TRUE(ledger.Load(error)) << error;
    const std::string sha = ledger.FindStack("!!!KZ_a.NPK")->gameSha256;
    ASSERT_FALSE(sha.empty());
    // The kept file is found by the hash of its bytes; the new content no longer matches that
    // hash.
    testsupport::WriteFile(ledger.KeptFile(sha), "not the original");

    std::vector<RemovedFile> removed;
    std::vector<int32_t> notDeployed;
    // Remove still returns true: a file that cannot be given back is reported in its own entry and
    // does not stop the others.
    ASSERT_TRUE(CGameDeployer(Data(), dir / "game").Remove({1}, removed, notDeployed, error)) << error;
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].action, Action::Failed);
    EXPECT_NE(removed[0].cause.find("is not the file that was kept"), std::string::npos) << removed[0].cause;
    // b.NPK was placed over nothing, so it needs no kept copy and is simply deleted.
    EXPECT_EQ(removed[1].action, Action::Deleted);
    // The patch's file stays in place rather than being replaced by bytes that are not the
    // original, and its record stays with it.
    EXPECT_EQ(Game(), (std::map<std::string, std::string>{{"!!!KZ_a.NPK", "patch 1 a"}}));
    EXPECT_EQ(Status(), std::vector<std::string>{"1 !!!KZ_a.NPK intact"});
    EXPECT_EQ(testsupport::ReadFile(ledger.KeptFile(sha)), "not the original") << "nothing recorded is dropped";
}

}  // namespace
