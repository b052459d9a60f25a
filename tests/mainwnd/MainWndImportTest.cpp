// 导入 from the main window's 我的补丁, against the stand-in service: a pasted
// share code planned, applied, downloaded in the download window and placed in
// the game in the set's order, with the end message naming a skipped patch.
#include <QTimer>

#include "MainWndFixture.h"
#include "deploy/DeployAfterInstall.h"
#include "platform/NativePath.h"
#include "selection/DeployedSet.h"
#include "selection/ShareCode.h"
#include "toolkit/qt/SEdit.h"
#include "ui/CImportSetDlg.h"
#include "ui/CMessageDlg.h"
#include "ui/CMyPatchesDlg.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;

template <class Dialog>
Dialog* RunningDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dlg = dynamic_cast<Dialog*>(widget);
        if (dlg && dlg->IsModalRunning() && dlg->isVisible()) return dlg;
    }
    return nullptr;
}

void ClickIn(soui::SHostWnd* host, const std::string& name) {
    soui::SWindow* w = host->FindChildByName(name);
    ASSERT_NE(w, nullptr) << name;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

TEST_F(MainWndTest, ImportFromMyPatchesPlacesTheSetInTheGameInItsOrder) {
    OpenMainWindow();
    CAppData& app = CAppData::GetInstance();
    // The import plans against the whole catalogue, which comes after the first page.
    ASSERT_TRUE(WaitFor([&] { return !app.m_mapTileTools.empty(); }));
    const fs::path game = m_dirs.path() / "game";
    testsupport::WriteFile(game / "ImagePacks2" / "sprite.NPK", "the game's own");
    app.m_strGameDir = WidePath(game);
    // The window keeps its ledger beside the program: this test's is its own.
    std::error_code ignored;
    fs::remove_all(DeployDataFolder(), ignored);

    PatchSet set;
    set.patches = {{1004, "", "1.0.1004", false}, {1003, "", "1.0.1003", false}, {99999, "已下架的补丁", "1", false}};
    const std::string code = EncodeShareCode(set);
    std::vector<QString> messages;
    QString plan;
    bool imported = false;
    QTimer openImport, answerImport, answerMessages;
    QObject::connect(&openImport, &QTimer::timeout, [&] {
        CMyPatchesDlg* mine = RunningDialog<CMyPatchesDlg>();
        if (!mine || imported) return;
        imported = true;
        ClickIn(mine, "btn_import");  // runs the import dialog in this handler
        if (mine->IsModalRunning()) mine->EndDialog(CMessageDlg::kResultClose);  // the import did not start
    });
    QObject::connect(&answerImport, &QTimer::timeout, [&] {
        CImportSetDlg* dlg = RunningDialog<CImportSetDlg>();
        if (!dlg || !plan.isEmpty()) return;
        dlg->FindChildByName2<soui::SEdit>("edit_code")->GetLineEdit()->setText(QString::fromStdString(code));
        ClickIn(dlg, "btn_show_plan");
        plan = dlg->PlanText();
        ClickIn(dlg, "btn_apply");
    });
    QObject::connect(&answerMessages, &QTimer::timeout, [&] {
        CMessageDlg* message = RunningDialog<CMessageDlg>();
        if (!message) return;
        messages.push_back(message->FindChildByName("text_warning")->GetWindowText());
        message->EndDialog(CMessageDlg::kResultClose);
    });
    openImport.start(20);
    answerImport.start(20);
    answerMessages.start(20);
    Click("btn_mypatches");
    ASSERT_TRUE(WaitFor([&] { return !messages.empty(); }, 60000)) << plan.toStdString();
    EXPECT_TRUE(plan.contains(QStringLiteral("添加　1004"))) << plan.toStdString();
    EXPECT_TRUE(plan.contains(QStringLiteral("跳过　99999 已下架的补丁"))) << plan.toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("补丁组合已导入"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("已下架的补丁"))) << messages[0].toStdString();

    DeployedSet deployed;
    std::string error;
    ASSERT_TRUE(ReadDeployedSet(DeployDataFolder(), game, deployed, error)) << error;
    std::vector<int32_t> order;
    for (const SetPatch& patch : deployed.set.patches) order.push_back(patch.id);
    EXPECT_EQ(order, (std::vector<int32_t>{1004, 1003}));
    for (const auto& [id, files] : deployed.files)
        for (const PatchFile& file : files) EXPECT_TRUE(fs::exists(game / "ImagePacks2" / file.name)) << file.name;
    EXPECT_FALSE(m_dlg->GetRoot()->IsDisabled()) << "the window takes input again";
    fs::remove_all(DeployDataFolder(), ignored);
}

}  // namespace
}  // namespace mainwndtest
