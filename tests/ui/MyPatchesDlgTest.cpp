// 我的补丁 against a real ledger: two patches placed in a game folder by the
// deployer, the rows and their states read as the deploy status reads them,
// after a hand edit and a deleted file, "移除" restoring the game exactly as
// remove does, and "一键还原" running the owner's clear flow.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>

#include "UiTestApp.h"
#include "deploy/DeployStateText.h"
#include "support/TempDir.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CMyPatchesDlg.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Builds a small game folder, an output folder and a ledger in a temporary directory, then drives
// the real dialog over them. SetUp deploys kz_7 and kz_9 through CGameDeployer, and a test calls
// Open when its extra files and catalogue versions are in place. From then on it changes files
// behind the dialog's back or clicks a row's buttons, and compares the rows with the disk and with
// a fresh reading of the deploy status. Files changed by hand show in the rows after Refresh.
class MyPatchesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureUiApp();
        WriteFile(Packs() / "sprite.NPK", "the game's own");
        // Has the same name as a file of kz_7, so deploying replaces it and removing has something
        // to bring back.
        WriteFile(Packs() / "!!!KZ_face.NPK", "the player's own face");
        WriteFile(Output("kz_7") / "!!!KZ_face.NPK", "face patch");
        WriteFile(Output("kz_7") / "!!!KZ_hair.NPK", "hair patch");
        WriteFile(Output("kz_9") / "!!!KZ_ui.NPK", "ui patch");
        // An output folder without an NPK: listed with a count of 0, and not deployed by SetUp.
        WriteFile(Output("kz_11") / "readme.txt", "no NPK here");
        // Must be taken before the two deploys, since it is what a complete removal is compared
        // with.
        before = Game();
        Deploy(7, "kz_7");
        Deploy(9, "kz_9");
    }
    // The dialog's callbacks point into this fixture, so it goes first, while the members and the
    // folder still exist.
    void TearDown() override { dlg.reset(); }

    fs::path Packs() const { return dir / "game" / "ImagePacks2"; }
    fs::path Output(const std::string& name) const { return dir / "dnf_mod" / name; }
    // Removes through the deployer, past the dialog, using the same ledger and game folder.
    void Remove(std::set<int32_t> ids) {
        std::vector<RemovedFile> removed;
        std::vector<int32_t> notDeployed;
        std::string error;
        ASSERT_TRUE(CGameDeployer(dir / "deploy", dir / "game").Remove(ids, removed, notDeployed, error)) << error;
    }
    // The version is "1" for each patch deployed here; whether a row offers an update therefore
    // depends on what `versions` says.
    void Deploy(int32_t id, const std::string& name) {
        std::string error;
        ASSERT_TRUE(CGameDeployer(dir / "deploy").Deploy({id, name, "1", Output(name)}, dir / "game", error)) << error;
    }
    // Name to content of the files in ImagePacks2. Being a map, two snapshots compare equal
    // whatever order the directory is listed in.
    std::map<std::string, std::string> Game() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Packs())) files[entry.path().filename().string()] = ReadFile(entry.path());
        return files;
    }
    // Set `versions` before calling this. The callbacks stand in for the owner: one counts clears,
    // the other keeps the ids handed over, and neither touches a file.
    void Open() {
        dlg = std::make_unique<CMyPatchesDlg>(CMyPatchesDlg::Places{dir / "game", dir / "dnf_mod", dir / "deploy", versions, true},
                                              [this] { ++clears; }, CMyPatchesDlg::SetActions{},
                                              [this](const std::vector<int32_t>& ids) { handedOver = ids; });
        ASSERT_TRUE(dlg->Create());
        dlg->SendMessage(soui::WM_INITDIALOG);
        dlg->show();
        QCoreApplication::processEvents();
    }
    // The rows of patches in the game must say what the deploy status says, patch by patch.
    void ExpectRowsAgreeWithStatus(const std::string& when) {
        // Read by a new deployer from the disk, so the dialog's rows are held against the ledger
        // and files as they are now.
        std::vector<DeployedPatchStatus> status;
        std::string error;
        ASSERT_TRUE(CGameDeployer(dir / "deploy", dir / "game").Status(status, error)) << error;
        const auto& rows = dlg->DeployedRows();
        // Fatal, because the loop below indexes both lists together; it also means the order has
        // to agree.
        ASSERT_EQ(rows.size(), status.size()) << when;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].toolId, status[i].patch.toolId) << when;
            EXPECT_EQ(rows[i].name.toStdString(), status[i].patch.package) << when;
            EXPECT_EQ(rows[i].state, CMyPatchesDlg::StateText(PatchStateOf(status[i]))) << when;
            EXPECT_TRUE(rows[i].removable) << when;
        }
    }
    // "absent" is no state text, so a missing row shows up plainly in a failed comparison.
    QString StateOf(int32_t id) const {
        for (const MyPatchRow& row : dlg->DeployedRows())
            if (row.toolId == id) return row.state;
        return "absent";
    }
    // Clicks the "移除" of the row of `id` in the deployed list.
    bool ClickRemove(int32_t id) { return ClickRowButton("btn_remove", id); }
    // The button `name` of the row of `id`, when it shows.
    soui::SWindow* RowButton(const std::string& name, int32_t id) {
        auto* list = dlg->FindChildByName2<soui::SListView>("lv_deployed");
        if (!list) return nullptr;
        for (soui::SWindow* button : list->findChildren<soui::SWindow*>()) {
            if (button->GetName() != name || !button->isVisible()) continue;
            // A button carries the index of its row, not the patch's id, so the index is checked
            // against the rows and then turned into an id.
            const size_t index = button->GetUserData();
            if (index < dlg->DeployedRows().size() && dlg->DeployedRows()[index].toolId == id) return button;
        }
        return nullptr;
    }
    // Points into the dialog's own rows. Fetch it again after a click or a Refresh and do not keep
    // it.
    const MyPatchRow* Row(int32_t id) const {
        for (const MyPatchRow& row : dlg->DeployedRows())
            if (row.toolId == id) return &row;
        return nullptr;
    }
    // False when no visible button of that name belongs to the patch, which makes the caller's
    // ASSERT_TRUE stop the test there.
    bool ClickRowButton(const std::string& name, int32_t id) {
        auto* list = dlg->FindChildByName2<soui::SListView>("lv_deployed");
        if (!list) return false;
        for (soui::SWindow* button : list->findChildren<soui::SWindow*>()) {
            if (button->GetName() != name || !button->isVisible()) continue;
            const size_t index = button->GetUserData();
            if (index < dlg->DeployedRows().size() && dlg->DeployedRows()[index].toolId == id) {
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
                QCoreApplication::processEvents();
                // Leaves at once: the click may have rebuilt the list, and the remaining buttons
                // in this loop might be gone.
                return true;
            }
        }
        return false;
    }

    testsupport::TempDir dir;
    std::map<int32_t, std::string> versions;  // the catalogue's, for the next Open
    std::vector<int32_t> handedOver;          // what "更新" gave the owner's apply flow
    std::map<std::string, std::string> before;
    std::unique_ptr<CMyPatchesDlg> dlg;
    int clears = 0;
};

TEST_F(MyPatchesDlgTest, ListsBothPlacesAndAgreesWithStatusAfterDeployHandEditAndRemove) {
    Open();
    uitest::SaveShot(dlg.get(), "mypatches");
    ExpectRowsAgreeWithStatus("after deploy");
    EXPECT_EQ(StateOf(7), "正常");
    EXPECT_EQ(StateOf(9), "正常");
    const auto& output = dlg->OutputRows();
    // Ordered by name as text, so kz_11 comes before kz_7 and kz_9. Index 1 is kz_7, with its face
    // and hair files.
    ASSERT_EQ(output.size(), 3u);
    EXPECT_EQ(output[0].name, "kz_11");
    EXPECT_EQ(output[0].detail, "0个NPK文件");
    EXPECT_EQ(output[1].detail, "2个NPK文件");
    EXPECT_FALSE(output[1].removable);

    // One patch gets a file with other content, the other loses its single file, which gives the
    // two damaged states side by side.
    WriteFile(Packs() / "!!!KZ_hair.NPK", "edited by hand");
    fs::remove(Packs() / "!!!KZ_ui.NPK");
    dlg->Refresh();
    ExpectRowsAgreeWithStatus("after a hand edit and a deletion");
    EXPECT_EQ(StateOf(7), "已被改动");
    EXPECT_EQ(StateOf(9), "文件缺失");

    // The changed file stays, as remove leaves it; the rest of the patch goes.
    ASSERT_TRUE(ClickRemove(7));
    EXPECT_EQ(ReadFile(Packs() / "!!!KZ_hair.NPK"), "edited by hand");
    EXPECT_EQ(ReadFile(Packs() / "!!!KZ_face.NPK"), "the player's own face") << "the replaced file is back";
    EXPECT_TRUE(dlg->StatusText().contains("被改动")) << dlg->StatusText().toStdString();
    ExpectRowsAgreeWithStatus("after a remove that left a changed file");

    // With the patch's own content back in place, the leftover file counts as unchanged and the
    // second remove can take it. This relies on the row of kz_7 having stayed after the first
    // remove.
    WriteFile(Packs() / "!!!KZ_hair.NPK", "hair patch");
    ASSERT_TRUE(ClickRemove(7));
    ASSERT_TRUE(ClickRemove(9));
    // The line speaks of the latest removal alone. That the file of kz_9 was already missing does
    // not stop it.
    EXPECT_EQ(dlg->StatusText(), "已移除 kz_9，游戏文件已还原");
    ExpectRowsAgreeWithStatus("after remove");
    EXPECT_TRUE(dlg->DeployedRows().empty());
    EXPECT_EQ(Game(), before) << "the game is as it was before the deploy";
    EXPECT_TRUE(dlg->FindChildByName("text_nodeployed")->isVisible());
    EXPECT_EQ(dlg->OutputRows().size(), 3u) << "the output folder is not touched";
}

TEST_F(MyPatchesDlgTest, RemoveRefusesWithoutAGameAndClearRunsTheOwnersFlow) {
    // An empty game path, and a clear callback that deletes the file of kz_9, so that a new
    // reading of the rows can be told from the old one.
    dlg = std::make_unique<CMyPatchesDlg>(CMyPatchesDlg::Places{{}, dir / "dnf_mod", dir / "deploy", {}, false},
                                          [this] { ++clears; fs::remove(Packs() / "!!!KZ_ui.NPK"); });
    ASSERT_TRUE(dlg->Create());
    dlg->SendMessage(soui::WM_INITDIALOG);
    dlg->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg->DeployedRows().size(), 2u) << "without a game the ledger is still read";
    // Taken with both patches in place, unlike `before`: a refused remove must leave the deployed
    // files too.
    const auto placed = Game();
    ASSERT_TRUE(ClickRemove(9));
    EXPECT_EQ(Game(), placed);
    EXPECT_EQ(dlg->StatusText(), "没有找到游戏目录，游戏中的文件未做改动");

    ASSERT_TRUE(uitest::ClickNamed(*dlg, "btn_clear_all"));
    QCoreApplication::processEvents();
    EXPECT_EQ(clears, 1);
    // The test does not call Refresh here, so the dialog itself has to read the files again once
    // the callback returns.
    EXPECT_EQ(StateOf(9), "文件缺失") << "the rows are read again after the clear";
}

// Two patches over one file: the rows name who covers whom, "置顶" swaps them,
// "修复" puts a changed file back, "固定" pins, and "更新" hands the patch to the
// owner's apply flow when the catalogue has another version.
TEST_F(MyPatchesDlgTest, RowsNameOverlapsAndVersionsAndTheirButtonsAct) {
    // Same file name as the hair file of kz_7. Deployed last, kz_11 lies on top and its content is
    // what the game folder holds.
    WriteFile(Output("kz_11") / "!!!KZ_hair.NPK", "hair of 11");
    Deploy(11, "kz_11");
    // Both were deployed as "1": kz_7 is behind the catalogue, kz_11 is level with it, and kz_9 is
    // not in it.
    versions = {{7, "2"}, {11, "1"}};
    Open();
    uitest::SaveShot(dlg.get(), "mypatches-overlaps");
    // Fatal, as the lines below dereference the row.
    ASSERT_NE(Row(7), nullptr);
    EXPECT_TRUE(Row(7)->detail.contains("被 kz_11 覆盖")) << Row(7)->detail.toStdString();
    EXPECT_TRUE(Row(11)->detail.contains("覆盖了 kz_7")) << Row(11)->detail.toStdString();
    EXPECT_EQ(StateOf(7), "有新版本 2");
    EXPECT_EQ(StateOf(11), "正常");
    EXPECT_EQ(RowButton("btn_top", 11), nullptr) << "on top already";
    EXPECT_EQ(RowButton("btn_update", 11), nullptr) << "at the catalogue's version";
    EXPECT_EQ(RowButton("btn_repair", 7), nullptr) << "nothing to repair";
    EXPECT_EQ(RowButton("btn_rollback", 7), nullptr) << "no previous version";

    ASSERT_TRUE(ClickRowButton("btn_top", 7));
    // The swap is checked on the disk as well as in the text: the shared file now has the content
    // of kz_7.
    EXPECT_EQ(ReadFile(Packs() / "!!!KZ_hair.NPK"), "hair patch");
    EXPECT_TRUE(Row(11)->detail.contains("被 kz_7 覆盖")) << Row(11)->detail.toStdString();

    // Overwrites a placed file with content that is neither the patch's nor the player's first
    // one, so the last check can tell which of them comes back.
    WriteFile(Packs() / "!!!KZ_face.NPK", "a game update");
    dlg->Refresh();
    EXPECT_EQ(StateOf(7), "已被改动");
    ASSERT_TRUE(ClickRowButton("btn_repair", 7));
    EXPECT_EQ(ReadFile(Packs() / "!!!KZ_face.NPK"), "face patch");
    // A changed file takes the place of the version notice in the state; once repaired, the notice
    // shows again.
    EXPECT_EQ(StateOf(7), "有新版本 2");

    ASSERT_TRUE(ClickRowButton("btn_pin", 7));
    EXPECT_TRUE(Row(7)->pinned);
    EXPECT_EQ(RowButton("btn_update", 7), nullptr) << "a pinned patch is not updated";
    EXPECT_EQ(RowButton("btn_pin", 7)->GetWindowText(), "取消固定");
    // The same button unpins, and that brings back the update button needed below.
    ASSERT_TRUE(ClickRowButton("btn_pin", 7));
    EXPECT_FALSE(Row(7)->pinned);

    ASSERT_TRUE(ClickRowButton("btn_update", 7));
    EXPECT_EQ(handedOver, std::vector<int32_t>{7});
    // Both go in one call, since they share the hair file. The face file then falls back to the
    // content found at the repair, not to the one from SetUp.
    Remove({7, 11});
    EXPECT_EQ(ReadFile(Packs() / "!!!KZ_face.NPK"), "a game update") << "the repair kept the game's newer file";
}

TEST_F(MyPatchesDlgTest, ADamagedLedgerIsNamedAndListsNothingInTheGame) {
    // Replaces the valid ledger that the deploys in SetUp wrote, so the patches are still in the
    // game folder but can no longer be listed.
    WriteFile(dir / "deploy" / "ledger.json", "{ not json");
    Open();
    EXPECT_TRUE(dlg->DeployedRows().empty());
    // Just the prefix is compared; the reason that follows it is left open.
    EXPECT_TRUE(dlg->StatusText().startsWith("放置记录无法读取：")) << dlg->StatusText().toStdString();
    // These rows do not depend on the ledger, so damage to it does not empty them.
    EXPECT_EQ(dlg->OutputRows().size(), 3u);
}

}  // namespace
