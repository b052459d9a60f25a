// A ledger of the first format (one owner per file, the replaced file beside
// it, the states of a deploy or remove cut short) is read and upgraded in
// place, with a copy of it kept, and every record keeps working.
#include <gtest/gtest.h>

#include "DeployFixture.h"
#include "deploy/CDeployLedger.h"

namespace fs = std::filesystem;
using Action = RemovedFile::Action;

namespace {

class LedgerUpgrade : public DeployFixture {
protected:
    void SetUp() override {
        GameFile("!!!KZ_a.NPK", "patch 1 a");     // placed over the game's own "original a"
        GameFile("!!!KZ_b.NPK", "patch 1 b");     // placed over nothing
        GameFile("!!!KZ_c.NPK", "original c");    // a deploy cut short before this one
        GameFile("sprite.NPK", "the game's own");
        testsupport::WriteFile(Data() / "kept" / Sha256Of("original a"), "original a");
    }
    static std::string Sha256Of(const std::string& bytes) {
        testsupport::TempDir scratch;
        testsupport::WriteFile(scratch / "f", bytes);
        return Sha(scratch / "f");
    }
    std::string FileJson(const std::string& name, const std::string& bytes, const std::string& replaced,
                         const std::string& before = "") {
        std::string json = "{\"name\":\"" + name + "\",\"size\":" + std::to_string(bytes.size()) + ",\"sha256\":\"" +
                           Sha256Of(bytes) + "\"";
        if (!replaced.empty()) json += ",\"replaced_sha256\":\"" + Sha256Of(replaced) + "\"";
        if (!before.empty()) json += ",\"before_sha256\":\"" + Sha256Of(before) + "\"";
        return json + "}";
    }
    std::string FirstFormat() {
        const std::string packs = fs::canonical(Packs()).string();
        return "{\"format\":1,\"patches\":["
               "{\"tool_id\":1,\"package\":\"p1\",\"version\":\"3\",\"image_packs\":\"" + packs +
               "\",\"state\":\"deployed\",\"files\":[" + FileJson("!!!KZ_a.NPK", "patch 1 a", "original a") + "," +
               FileJson("!!!KZ_b.NPK", "patch 1 b", "") + "]},"
               "{\"tool_id\":2,\"package\":\"p2\",\"version\":\"1\",\"image_packs\":\"" + packs +
               "\",\"state\":\"deploying\",\"files\":[" + FileJson("!!!KZ_c.NPK", "patch 2 c", "original c", "original c") +
               "]}]}\n";
    }
};

TEST_F(LedgerUpgrade, IsUpgradedInPlaceWithACopyAndRemovesExactly) {
    const std::string old = FirstFormat();
    testsupport::WriteFile(Data() / "ledger.json", old);
    const auto before = Game();
    // The deploy cut short placed nothing: it is not recorded any more.
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_a.NPK intact", "1 !!!KZ_b.NPK intact"}));
    EXPECT_EQ(testsupport::ReadFile(Data() / "ledger.json.format1"), old) << "the old ledger is kept as it was";
    CDeployLedger ledger(Data());
    std::string error;
    ASSERT_TRUE(ledger.Load(error)) << error;
    EXPECT_FALSE(ledger.Upgraded()) << "the upgrade was saved";
    EXPECT_NE(testsupport::ReadFile(Data() / "ledger.json").find("\"format\":\t2"), std::string::npos);
    EXPECT_EQ(ledger.FindPatch(1)->version, "3");
    EXPECT_EQ(Game(), before) << "reading and upgrading changes nothing in the game";

    // A patch placed over the upgraded one covers it, and the removals undo both exactly.
    PackageFile(3, "!!!KZ_a.NPK", "patch 3 a");
    ASSERT_TRUE(Deploy(3));
    EXPECT_EQ(Status(), (std::vector<std::string>{"1 !!!KZ_a.NPK covered", "1 !!!KZ_b.NPK intact", "3 !!!KZ_a.NPK intact"}));
    Remove({3});
    EXPECT_EQ(Game().at("!!!KZ_a.NPK"), "patch 1 a");
    std::vector<RemovedFile> removed = Remove({1});
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].action, Action::Restored);
    EXPECT_EQ(removed[1].action, Action::Deleted);
    auto expected = before;
    expected["!!!KZ_a.NPK"] = "original a";
    expected.erase("!!!KZ_b.NPK");
    EXPECT_EQ(Game(), expected);
}

}  // namespace
