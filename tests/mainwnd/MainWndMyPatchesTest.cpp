// 我的补丁 from the main window's caption: the window lists the output folder
// of the window's own folder tree, and its "一键还原" runs the main window's
// clear flow (confirmation, deletion, completion message) and lists again.
#include <QTimer>

#include "MainWndFixture.h"
#include "deploy/CGameDeployer.h"
#include "deploy/DeployAfterInstall.h"
#include "platform/NativePath.h"
#include "ui/CMessageDlg.h"
#include "ui/CMyPatchesDlg.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;

TEST_F(MainWndTest, MyPatchesListsTheOutputFolderAndItsClearIsTheWindowsClear) {
    OpenMainWindow();
    CAppData& app = CAppData::GetInstance();
    const fs::path packs = m_dirs.path() / "game" / "ImagePacks2";
    testsupport::WriteFile(packs / "!!!KZ_a.NPK", "patch");
    testsupport::WriteFile(packs / "sprite.NPK", "the game's own");
    app.m_strGameDir = WidePath(m_dirs.path() / "game");
    testsupport::WriteFile(NativePath(app.m_strDnfModDir) / "kz_1003" / "!!!KZ_a.NPK", "patch");

    std::vector<QString> messages;
    std::vector<QString> outputNames;
    bool listed = false;
    // Two timers: a timer does not fire again while its own handler runs the nested flow.
    QTimer answerMessages, lookAtMine;
    QObject::connect(&answerMessages, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* message = dynamic_cast<CMessageDlg*>(widget);
            if (!message || !message->IsModalRunning() || !message->isVisible()) continue;
            messages.push_back(message->FindChildByName("text_warning")->GetWindowText());
            message->EndDialog(CMessageDlg::kResultSure);
        }
    });
    QObject::connect(&lookAtMine, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* mine = dynamic_cast<CMyPatchesDlg*>(widget);
            if (!mine || !mine->IsModalRunning() || !mine->isVisible() || listed) continue;
            listed = true;
            for (const MyPatchRow& row : mine->OutputRows()) outputNames.push_back(row.name);
            soui::SWindow* clear = mine->FindChildByName("btn_clear_all");
            ASSERT_NE(clear, nullptr);
            QTest::mouseClick(clear, Qt::LeftButton, {}, clear->rect().center());  // runs the nested flow
            mine->EndDialog(1);
        }
    });
    answerMessages.start(20);
    lookAtMine.start(20);
    Click("btn_mypatches");
    ASSERT_TRUE(WaitFor([&] { return listed && messages.size() == 2; }));
    EXPECT_EQ(outputNames, std::vector<QString>{"kz_1003"});
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("该操作将会清除本地所有已应用的Tamsel插件，是否继续！"),
                                              QStringLiteral("Tamsel补丁已经全部清除！")}));
    EXPECT_FALSE(fs::exists(packs / "!!!KZ_a.NPK"));
    EXPECT_TRUE(fs::exists(packs / "sprite.NPK"));
}

// Once the game is known the window verifies the deployed patches in the
// background and asks the catalogue for their versions: a patch with a file
// gone and one at another version than the catalogue's make "我的补丁(2)".
TEST_F(MainWndTest, TheQuietCheckCountsThePatchesThatNeedAttention) {
    const fs::path game = m_dirs.path() / "game", data = DeployDataFolder();
    fs::remove_all(data);  // beside the test program: this test's own ledger
    testsupport::WriteFile(game / "ImagePacks2" / "sprite.NPK", "the game's own");
    testsupport::WriteFile(m_dirs.path() / "out" / "a" / "!!!KZ_old.NPK", "an old version");
    testsupport::WriteFile(m_dirs.path() / "out" / "b" / "!!!KZ_b1.NPK", "b one");
    testsupport::WriteFile(m_dirs.path() / "out" / "b" / "!!!KZ_b2.NPK", "b two");
    std::string error;
    CGameDeployer deployer(data, game);
    ASSERT_TRUE(deployer.Deploy({1003, "kz_1003", "0", m_dirs.path() / "out" / "a"}, game, error)) << error;
    // An unknown version is never an update: this one counts for its missing file alone.
    ASSERT_TRUE(deployer.Deploy({1004, "kz_1004", "", m_dirs.path() / "out" / "b"}, game, error)) << error;
    fs::remove(game / "ImagePacks2" / "!!!KZ_b2.NPK");
    platform::Settings settings = platform::Settings::Get();
    settings.game_dir = game.string();
    platform::Settings::Set(settings);

    OpenMainWindow();
    soui::SWindow* button = Find("btn_mypatches");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(WaitFor([&] { return button->GetWindowText() == QStringLiteral("我的补丁(2)"); }))
        << button->GetWindowText().toStdString();
    m_dlg.reset();
    fs::remove_all(data);
}

}  // namespace
}  // namespace mainwndtest
