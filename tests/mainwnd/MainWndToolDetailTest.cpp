// A click on a tile's picture opens the patch's details over the main window:
// the catalogue's texts, the conflicting patches both ways, the web page link
// opened by the desktop's opener, and the picture fetched into the picture
// folder while the details are open.
#include <QTimer>
#include <algorithm>

#include "MainWndFixture.h"
#include "mainwnd/ToolItemTexts.h"
#include "platform/NativePath.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "toolkit/qt/SImageWnd.h"
#include "ui/CToolDetailDlg.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;

class MainWndToolDetailTest : public MainWndTest {
protected:
    // Clicks the picture of the tile of `id` and runs `look` on the details once they show; then closes them.
    void OpenDetails(int32_t id, const std::function<void(CToolDetailDlg&)>& look) {
        const auto ids = TileIds();
        auto at = std::find(ids.begin(), ids.end(), id);
        ASSERT_NE(at, ids.end()) << id << " is not on the first page";
        soui::SItemPanel* panel = TilePanel(static_cast<int>(at - ids.begin()));
        ASSERT_NE(panel, nullptr);
        soui::SWindow* pic = panel->FindChildByName("mod_pic");
        ASSERT_NE(pic, nullptr);
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dlg = dynamic_cast<CToolDetailDlg*>(widget);
                if (!dlg || !dlg->IsModalRunning() || !dlg->isVisible() || seen) continue;
                seen = true;
                look(*dlg);
                dlg->EndDialog(1);
            }
        });
        poll.start(20);
        QTest::mouseClick(pic, Qt::LeftButton, {}, pic->rect().center());
        ASSERT_TRUE(WaitFor([&] { return seen; }));
    }
    static QString TextOf(CToolDetailDlg& dlg, const char* name) {
        soui::SWindow* w = dlg.FindChildByName(name);
        return w ? w->GetWindowText() : QString();
    }
};

TEST_F(MainWndToolDetailTest, APictureClickShowsTheDetailsWithConflictsLinkAndPicture) {
    OpenMainWindow();
    const ToolInfo tool = CAppData::GetInstance().m_mapTileTools.at(1001);
    OpenDetails(1001, [&](CToolDetailDlg& dlg) {
        EXPECT_EQ(TextOf(dlg, "text_modname"), QString::fromStdU16String(platform::AnsiToWide(tool.toolName)));
        EXPECT_EQ(TextOf(dlg, "text_tooltitle"), QString::fromStdU16String(platform::AnsiToWide(tool.toolTitle)));
        EXPECT_EQ(TextOf(dlg, "text_score"), FormatToolScore(tool.score));
        EXPECT_EQ(TextOf(dlg, "text_count"), FormatToolCount(tool.count));
        EXPECT_EQ(TextOf(dlg, "text_size"), FormatToolSize(tool.size));
        const ToolInfo& other = CAppData::GetInstance().m_mapTileTools.at(1002);
        EXPECT_EQ(TextOf(dlg, "text_conflicts"),
                  CToolDetailDlg::ConflictText({QString::fromStdU16String(platform::AnsiToWide(other.toolName))}));
        const QString link = QString::fromStdString(platform::Settings::Get().catalogue_url) + "/pages/product.html";
        EXPECT_EQ(TextOf(dlg, "btn_toolurl"), link);
        soui::SWindow* button = dlg.FindChildByName("btn_toolurl");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_EQ(m_opened.size(), 1u);
        EXPECT_EQ(m_opened[0].first, ShellTarget::Url);
        EXPECT_EQ(m_opened[0].second, link);
        // The picture is fetched while the details are open.
        auto* pic = dlg.FindChildByName2<soui::SImageWnd>("detail_pic");
        ASSERT_NE(pic, nullptr);
        EXPECT_TRUE(WaitFor([&] { return pic->GetImage() != nullptr; }));
    });
    const std::string file = tool.picUrl.substr(tool.picUrl.rfind('/') + 1);
    EXPECT_TRUE(fs::exists(NativePath(CAppData::GetInstance().m_strPictureDir) / file));

    // The rule looks one way: 1002 conflicts with 1001 only once 1001 is chosen.
    OpenDetails(1002, [&](CToolDetailDlg& dlg) { EXPECT_EQ(TextOf(dlg, "text_conflicts"), CToolDetailDlg::ConflictText({})); });
    const auto ids = TileIds();
    ClickTileSwitch(static_cast<int>(std::find(ids.begin(), ids.end(), 1001) - ids.begin()), "btn_turnon");
    ASSERT_EQ(SelectedIds(), std::vector<int32_t>{1001});
    OpenDetails(1002, [&](CToolDetailDlg& dlg) {
        EXPECT_EQ(TextOf(dlg, "text_conflicts"),
                  CToolDetailDlg::ConflictText({QString::fromStdU16String(platform::AnsiToWide(tool.toolName))}));
        // A picture already cached shows at once.
        EXPECT_NE(dlg.FindChildByName2<soui::SImageWnd>("detail_pic")->GetImage(), nullptr);
    });
    EXPECT_EQ(SelectedIds(), std::vector<int32_t>{1001}) << "a picture click turns nothing on or off";
}

}  // namespace
}  // namespace mainwndtest
