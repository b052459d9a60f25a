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

class MyPatchesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureUiApp();
        WriteFile(Packs() / "sprite.NPK", "the game's own");
        WriteFile(Packs() / "!!!KZ_face.NPK", "the player's own face");
        WriteFile(Output("kz_7") / "!!!KZ_face.NPK", "face patch");
        WriteFile(Output("kz_7") / "!!!KZ_hair.NPK", "hair patch");
        WriteFile(Output("kz_9") / "!!!KZ_ui.NPK", "ui patch");
        WriteFile(Output("kz_11") / "readme.txt", "no NPK here");
        before = Game();
        Deploy(7, "kz_7");
        Deploy(9, "kz_9");
    }
    void TearDown() override { dlg.reset(); }

    fs::path Packs() const { return dir / "game" / "ImagePacks2"; }
    fs::path Output(const std::string& name) const { return dir / "dnf_mod" / name; }
    void Deploy(int32_t id, const std::string& name) {
        std::string error;
        ASSERT_TRUE(CGameDeployer(dir / "deploy").Deploy({id, name, "1", Output(name)}, dir / "game", error)) << error;
    }
    std::map<std::string, std::string> Game() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Packs())) files[entry.path().filename().string()] = ReadFile(entry.path());
        return files;
    }
    void Open() {
        dlg = std::make_unique<CMyPatchesDlg>(CMyPatchesDlg::Places{dir / "game", dir / "dnf_mod", dir / "deploy"},
                                              [this] { ++clears; });
        ASSERT_TRUE(dlg->Create());
        dlg->SendMessage(soui::WM_INITDIALOG);
        dlg->show();
        QCoreApplication::processEvents();
    }
    // The rows of patches in the game must say what the deploy status says, patch by patch.
    void ExpectRowsAgreeWithStatus(const std::string& when) {
        std::vector<DeployedPatchStatus> status;
        std::string error;
        ASSERT_TRUE(CGameDeployer(dir / "deploy", dir / "game").Status(status, error)) << error;
        const auto& rows = dlg->DeployedRows();
        ASSERT_EQ(rows.size(), status.size()) << when;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].toolId, status[i].patch.toolId) << when;
            EXPECT_EQ(rows[i].name.toStdString(), status[i].patch.package) << when;
            EXPECT_EQ(rows[i].state, CMyPatchesDlg::StateText(PatchStateOf(status[i]))) << when;
            EXPECT_TRUE(rows[i].removable) << when;
        }
    }
    QString StateOf(int32_t id) const {
        for (const MyPatchRow& row : dlg->DeployedRows())
            if (row.toolId == id) return row.state;
        return "absent";
    }
    // Clicks the "移除" of the row of `id` in the deployed list.
    bool ClickRemove(int32_t id) {
        auto* list = dlg->FindChildByName2<soui::SListView>("lv_deployed");
        if (!list) return false;
        for (soui::SWindow* button : list->findChildren<soui::SWindow*>()) {
            if (button->GetName() != "btn_remove" || !button->isVisible()) continue;
            const size_t index = button->GetUserData();
            if (index < dlg->DeployedRows().size() && dlg->DeployedRows()[index].toolId == id) {
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    testsupport::TempDir dir;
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
    ASSERT_EQ(output.size(), 3u);
    EXPECT_EQ(output[0].name, "kz_11");
    EXPECT_EQ(output[0].detail, "0个NPK文件");
    EXPECT_EQ(output[1].detail, "2个NPK文件");
    EXPECT_FALSE(output[1].removable);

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

    WriteFile(Packs() / "!!!KZ_hair.NPK", "hair patch");
    ASSERT_TRUE(ClickRemove(7));
    ASSERT_TRUE(ClickRemove(9));
    EXPECT_EQ(dlg->StatusText(), "已移除 kz_9，游戏文件已还原");
    ExpectRowsAgreeWithStatus("after remove");
    EXPECT_TRUE(dlg->DeployedRows().empty());
    EXPECT_EQ(Game(), before) << "the game is as it was before the deploy";
    EXPECT_TRUE(dlg->FindChildByName("text_nodeployed")->isVisible());
    EXPECT_EQ(dlg->OutputRows().size(), 3u) << "the output folder is not touched";
}

TEST_F(MyPatchesDlgTest, RemoveRefusesWithoutAGameAndClearRunsTheOwnersFlow) {
    dlg = std::make_unique<CMyPatchesDlg>(CMyPatchesDlg::Places{{}, dir / "dnf_mod", dir / "deploy"},
                                          [this] { ++clears; fs::remove(Packs() / "!!!KZ_ui.NPK"); });
    ASSERT_TRUE(dlg->Create());
    dlg->SendMessage(soui::WM_INITDIALOG);
    dlg->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg->DeployedRows().size(), 2u) << "without a game the ledger is still read";
    const auto placed = Game();
    ASSERT_TRUE(ClickRemove(9));
    EXPECT_EQ(Game(), placed);
    EXPECT_EQ(dlg->StatusText(), "没有找到游戏目录，游戏中的文件未做改动");

    ASSERT_TRUE(uitest::ClickNamed(*dlg, "btn_clear_all"));
    QCoreApplication::processEvents();
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(StateOf(9), "文件缺失") << "the rows are read again after the clear";
}

TEST_F(MyPatchesDlgTest, ADamagedLedgerIsNamedAndListsNothingInTheGame) {
    WriteFile(dir / "deploy" / "ledger.json", "{ not json");
    Open();
    EXPECT_TRUE(dlg->DeployedRows().empty());
    EXPECT_TRUE(dlg->StatusText().startsWith("放置记录无法读取：")) << dlg->StatusText().toStdString();
    EXPECT_EQ(dlg->OutputRows().size(), 3u);
}

}  // namespace
