// 分享 and 导入 over a real ledger: the share code the clipboard gets and the
// set file saved are the deployed set (names from the catalogue, in order);
// the import dialog reads a pasted code or a chosen file, shows the plan in
// Chinese, names every damaged input and offers to apply only a plan.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "UiTestApp.h"
#include "selection/PatchSetFile.h"
#include "selection/ShareCode.h"
#include "support/TempDir.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CImportSetDlg.h"
#include "ui/CMyPatchesDlg.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Drives CMyPatchesDlg and CImportSetDlg through their named controls and reads back what a user
// would meet: clipboard, saved file, status line, plan text and button state. SetsDlgTest deploys
// two patches into a temporary folder, so a shared code or saved file can be decoded and compared
// with a hand-written PatchSet. ImportSetDlgTest deploys nothing and passes in its own planner and
// file chooser. Each test calls Show first and lets the event loop run after a click before it
// looks at the result.
template <class Dialog>
void Show(Dialog& dlg) {
    // A failed ASSERT returns from this helper only, which is also why it must return void; the
    // calling test goes on to its next line.
    ASSERT_TRUE(dlg.Create());
    // Sent by hand between Create and show, so whatever the dialog prepares in that message is in
    // place before it is first visible.
    dlg.SendMessage(soui::WM_INITDIALOG);
    dlg.show();
    QCoreApplication::processEvents();
}

// A missing control ends the check at that name, since there is nothing to ask further; an empty
// accessible name is recorded and the remaining names are still checked.
void ExpectNamedForScreenReaders(soui::SHostWnd& host, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        soui::SWindow* control = host.FindChildByName(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->AccessibleName().isEmpty()) << name;
    }
}

class SetsDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::EnsureUiApp();
        // A file that no deployment put there. The shared set is expected to hold exactly two
        // patches, so this one must not turn up in it.
        WriteFile(dir / "game" / "ImagePacks2" / "sprite.NPK", "the game's own");
        // Descending on purpose of the order check: a result sorted by id would give 7, 9 and
        // differ from the expected 9, 7.
        for (int32_t id : {9, 7}) {
            // For id 9 this gives the folder dnf_mod/kz_9, the file !!!KZ_kz_9.NPK in it and the
            // version 1.9.
            const std::string name = "kz_" + std::to_string(id);
            WriteFile(dir / "dnf_mod" / name / ("!!!KZ_" + name + ".NPK"), "patch " + name);
            std::string error;
            ASSERT_TRUE(CGameDeployer(dir / "deploy").Deploy({id, name, "1." + std::to_string(id), dir / "dnf_mod" / name},
                                                          dir / "game", error))
                << error;
        }
    }

    // The callbacks capture the fixture and read its fields when called, so a test can change
    // saveAs between two clicks on the same dialog.
    CMyPatchesDlg::SetActions Actions() {
        CMyPatchesDlg::SetActions actions;
        // Only 7 has a name here; 9 gets an empty one, which must travel through the share code
        // unchanged.
        actions.catalogueName = [](int32_t id) { return id == 7 ? std::string("清爽界面") : std::string(); };
        actions.chooseSaveFile = [this] { return QString::fromStdString(saveAs.string()); };
        // Returning false tells the dialog that no import started, so it has to stay open.
        actions.importSet = [this] {
            ++imports;
            return false;
        };
        return actions;
    }

    testsupport::TempDir dir;
    // Empty until a test sets it, which stands for a save dialog closed without a choice.
    fs::path saveAs;
    int imports = 0;
};

TEST_F(SetsDlgTest, ShareCopiesTheDeployedSetAndSaveWritesItsFile) {
    CMyPatchesDlg dlg({dir / "game", dir / "dnf_mod", dir / "deploy"}, nullptr, Actions());
    Show(dlg);
    ExpectNamedForScreenReaders(dlg, {"btn_share", "btn_save_set", "btn_import", "btn_clear_all"});

    ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_share"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dlg.LastShareCode());
    PatchSet set;
    SetReadError error;
    ASSERT_TRUE(DecodeShareCode(dlg.LastShareCode().toStdString(), set, error)) << SetReadErrorText(error);
    PatchSet expected;
    // Versions come from SetUp's deployments, names from the catalogue callback, hence the empty
    // name beside 9.
    expected.patches = {{9, "", "1.9", false}, {7, "清爽界面", "1.7", false}};
    EXPECT_EQ(set, expected) << "the ledger's order, the catalogue's names";
    EXPECT_EQ(dlg.StatusText(), "分享码已复制到剪贴板（2个补丁），发给好友即可导入");
    uitest::SaveShot(&dlg, "mypatches-shared");

    ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_save_set"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.StatusText(), "分享码已复制到剪贴板（2个补丁），发给好友即可导入") << "no file chosen, nothing written";
    EXPECT_FALSE(fs::exists(dir / "sets"));
    // The sets folder was just shown not to exist, so saving has to create it as well as cope with
    // a Chinese file name.
    saveAs = dir / "sets" / "我的组合.json";
    ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_save_set"));
    QCoreApplication::processEvents();
    PatchSet saved;
    ASSERT_TRUE(ReadPatchSetFile(ReadFile(saveAs), saved, error)) << SetReadErrorText(error);
    EXPECT_EQ(saved, expected);
    EXPECT_TRUE(dlg.StatusText().startsWith("已保存补丁组合（2个补丁）")) << dlg.StatusText().toStdString();

    ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_import"));
    QCoreApplication::processEvents();
    EXPECT_EQ(imports, 1) << "导入 hands over to the owner";
    EXPECT_TRUE(dlg.isVisible()) << "an import that did not start leaves the dialog open";
}

TEST_F(SetsDlgTest, ShareWithNothingDeployedSaysSoAndCopiesNothing) {
    QGuiApplication::clipboard()->setText("before");
    // The game folder still holds both deployed files; only the ledger folder differs. What counts
    // as deployed is therefore decided by the ledger, not by the files found in the game.
    CMyPatchesDlg dlg({dir / "game", dir / "dnf_mod", dir / "other ledger"}, nullptr, Actions());
    Show(dlg);
    ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_share"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(dlg.StatusText(), "游戏中还没有放入补丁，没有可分享的组合");
}

class ImportSetDlgTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::EnsureUiApp(); }

    // Plans against a catalogue of 1003 and 1004 at version "1", nothing deployed.
    static bool Planner(const PatchSet& set, ImportPlan& plan, QString&) {
        ImportInputs in;
        in.imported = set;
        // Succeeds for any set, so a refusal seen in these tests comes from reading the code or
        // file, not from planning.
        in.catalogue = {{1003, {"怪物血条", "1"}}, {1004, {"清爽登录", "1"}}};
        plan = PlanImport(in);
        return true;
    }

    void Paste(CImportSetDlg& dlg, const std::string& text) {
        auto* edit = dlg.FindChildByName2<soui::SEdit>("edit_code");
        ASSERT_NE(edit, nullptr);
        edit->GetLineEdit()->setText(QString::fromStdString(text));
        ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_show_plan"));
        QCoreApplication::processEvents();
    }
    static bool ApplyEnabled(CImportSetDlg& dlg) { return !dlg.FindChildByName("btn_apply")->IsDisabled(); }

    testsupport::TempDir dir;
    QString chosen;
};

TEST_F(ImportSetDlgTest, APastedCodeShowsItsPlanAndOnlyAPlanCanBeApplied) {
    CImportSetDlg dlg(Planner, [this] { return chosen; });
    Show(dlg);
    ExpectNamedForScreenReaders(dlg, {"edit_code", "btn_choose_file", "btn_show_plan", "text_plan", "btn_apply",
                                      "btn_cancel", "btn_close"});
    EXPECT_FALSE(ApplyEnabled(dlg));

    PatchSet set;
    // One patch per outcome: 1004 matches the catalogue's version, 1003 is locked to 0.5 while the
    // catalogue has only 1, and 42 is not in the catalogue. That makes two to add and one to skip.
    set.patches = {{1004, "清爽登录", "1", false}, {1003, "", "0.5", true}, {42, "已下架", "2", false}};
    // Blanks and a line break around the code must not matter.
    Paste(dlg, "  " + EncodeShareCode(set) + "\n");
    ASSERT_TRUE(dlg.HasPlan());
    // The set is kept as it was shared, with 0.5 and the unknown 42; substitutions and skips
    // appear only in the plan.
    EXPECT_EQ(dlg.Set(), set);
    const std::string plan = dlg.PlanText().toStdString();
    EXPECT_NE(plan.find("添加　1004 清爽登录　1"), std::string::npos) << plan;
    EXPECT_NE(plan.find("分享的版本是 0.5，补丁库已没有这个版本，将使用 1"), std::string::npos) << plan;
    EXPECT_NE(plan.find("锁定版本"), std::string::npos) << plan;
    EXPECT_NE(plan.find("跳过　42 已下架（补丁库中已没有这个补丁）"), std::string::npos) << plan;
    EXPECT_EQ(dlg.StatusText(), "将添加或更换 2 个补丁，跳过 1 个已下架的补丁");
    uitest::SaveShot(&dlg, "importset");
    EXPECT_TRUE(ApplyEnabled(dlg));

    const std::string good = EncodeShareCode(set);
    std::string damaged = good;
    // Index 12 lies behind the seven-character prefix, and the swap guarantees a different
    // character whatever stood there.
    damaged[12] = damaged[12] == 'A' ? 'B' : 'A';
    const std::vector<std::pair<std::string, QString>> refused = {
        {damaged, "分享码已损坏（校验不符），请重新复制"},
        {good.substr(0, good.size() - 5), "分享码或文件不完整，请复制完整"},
        {"KZSET3." + good.substr(7), "这个补丁组合来自更新版本的盒子，请先升级"},
        {(dir / "set.json").string(), "这不是分享码，也不是补丁组合文件"},
        {"", "这不是分享码，也不是补丁组合文件"},
    };
    // The file exists and is valid, so its pasted path is refused for being a path and not for
    // pointing nowhere.
    WriteFile(dir / "set.json", WritePatchSetFile(set));
    // The first row meets a dialog that still holds the good plan, so a refusal must also clear
    // the old plan and disable the button.
    for (const auto& [text, words] : refused) {
        Paste(dlg, text);
        EXPECT_FALSE(dlg.HasPlan()) << text;
        EXPECT_EQ(dlg.StatusText(), words) << text;
        EXPECT_TRUE(dlg.PlanText().isEmpty()) << text;
        EXPECT_FALSE(ApplyEnabled(dlg)) << text << ": a refused input cannot be applied";
    }
}

TEST_F(ImportSetDlgTest, AChosenFileIsReadAndADamagedOneNamed) {
    CImportSetDlg dlg(Planner, [this] { return chosen; });
    Show(dlg);
    PatchSet set;
    set.patches = {{1003, "", "1", false}};
    WriteFile(dir / "good.json", WritePatchSetFile(set));
    WriteFile(dir / "newer.json", R"({"kzdnfbox": "patch-set", "format": 2, "patches": []})");
    WriteFile(dir / "code.txt", EncodeShareCode(set));
    // A text file holding a share code works like a set file, and none.json is never written, so
    // it cannot be opened.
    const std::vector<std::pair<std::string, QString>> rows = {
        {"good.json", "将添加或更换 1 个补丁"},
        {"newer.json", "这个补丁组合来自更新版本的盒子，请先升级"},
        {"code.txt", "将添加或更换 1 个补丁"},
        {"none.json", "无法读取补丁组合文件"},
    };
    for (const auto& [file, words] : rows) {
        chosen = QString::fromStdString((dir / file).string());
        ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_choose_file"));
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.StatusText(), words) << file;
        // Both success messages begin with this character and no refusal does, so the wording also
        // tells whether a plan is expected.
        EXPECT_EQ(dlg.HasPlan(), words.startsWith("将")) << file;
    }
    // The expected text below is the one the none.json row left behind.
    chosen.clear();
    ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_choose_file"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.StatusText(), "无法读取补丁组合文件") << "no file chosen changes nothing";
}

}  // namespace
