// The patch details window: its texts as given, the conflict line, the link
// handed to the owner's opener (and hidden without an address), and a picture
// that arrives while the window is open.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include "UiTestApp.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/qt/SQtBitmap.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CToolDetailDlg.h"

namespace {

// Opens the details window on fixed texts and reads them back from its named controls, once with
// everything filled and once with url, conflicts and title emptied. Sample supplies the data, and
// a test blanks fields before it constructs the dialog from them. Open has to run before texts are
// read or the link is clicked, while a picture may be set on either side of it. The owner's
// callback only records or counts, so a click shows what was handed over without opening anything.
CToolDetailDlg::Details Sample() {
    CToolDetailDlg::Details details;
    details.title = QStringLiteral("鬼剑士光剑特效：演示补丁，仅供测试");
    details.name = QStringLiteral("鬼剑士光剑特效");
    details.score = QStringLiteral("9.6分");
    details.count = QStringLiteral("1.5万次");
    details.size = QStringLiteral("31.9M");
    details.conflicts = {QStringLiteral("极简界面"), QStringLiteral("暗夜光环")};
    details.url = QStringLiteral("https://127.0.0.1:8443/pages/product.html");
    return details;
}

QString TextOf(soui::SHostWnd& dlg, const char* name) {
    soui::SWindow* w = dlg.FindChildByName(name);
    // The marker keeps a control that does not exist apart from one whose text is empty.
    return w ? w->GetWindowText() : QStringLiteral("(absent)");
}

void Open(CToolDetailDlg& dlg) {
    ASSERT_TRUE(dlg.Create());
    dlg.SendMessage(soui::WM_INITDIALOG);
    dlg.show();
    QCoreApplication::processEvents();
}

TEST(ToolDetailDlgTest, ShowsTheTextsAndOpensTheLinkThroughTheOwner) {
    uitest::EnsureUiApp();
    std::vector<QString> opened;
    CToolDetailDlg dlg(Sample(), [&](const QString& url) { opened.push_back(url); });
    Open(dlg);
    const struct {
        const char* control;
        const char* text;
    } rows[] = {
        {"text_tooltitle", "鬼剑士光剑特效：演示补丁，仅供测试"},
        {"text_modname", "鬼剑士光剑特效"},
        {"text_score", "9.6分"},
        {"text_count", "1.5万次"},
        {"text_size", "31.9M"},
        {"text_conflicts", "与以下补丁冲突：极简界面、暗夜光环"},
        {"btn_toolurl", "https://127.0.0.1:8443/pages/product.html"},
    };
    for (const auto& row : rows) EXPECT_EQ(TextOf(dlg, row.control), QString::fromUtf8(row.text)) << row.control;
    EXPECT_EQ(dlg.windowTitle(), "鬼剑士光剑特效");

    // A picture still on its way shows when it comes.
    auto* pic = dlg.FindChildByName2<soui::SImageWnd>("detail_pic");
    ASSERT_NE(pic, nullptr);
    // Checked before SetPicture, so the image found afterwards can only have come from that call.
    EXPECT_EQ(pic->GetImage(), nullptr);
    QImage image(440, 280, QImage::Format_ARGB32);
    image.fill(QColor("#3A6EA5"));
    dlg.SetPicture(soui::SQtBitmap::FromImage(image));
    EXPECT_NE(pic->GetImage(), nullptr);
    uitest::SaveShot(&dlg, "details");

    ASSERT_TRUE(uitest::ClickNamed(dlg, "btn_toolurl"));
    EXPECT_EQ(opened, std::vector<QString>{"https://127.0.0.1:8443/pages/product.html"});
    EXPECT_TRUE(dlg.isVisible()) << "the link leaves the details open";
}

TEST(ToolDetailDlgTest, WithoutAnAddressOrConflictsTheLinkIsHiddenAndTheLineSaysSo) {
    uitest::EnsureUiApp();
    CToolDetailDlg::Details details = Sample();
    details.url.clear();
    details.conflicts.clear();
    // The name stays filled, so the title control has something to fall back on.
    details.title.clear();
    int opened = 0;
    CToolDetailDlg dlg(details, [&](const QString&) { ++opened; });
    dlg.SetPicture(soui::SQtBitmap::FromImage(QImage(8, 8, QImage::Format_ARGB32)));  // before the window: kept
    Open(dlg);
    // A hidden link cannot be clicked, which gives false here; the counter shows separately that
    // the owner was not called.
    EXPECT_FALSE(uitest::ClickNamed(dlg, "btn_toolurl"));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(TextOf(dlg, "text_conflicts"), "与其他补丁没有冲突");
    EXPECT_EQ(TextOf(dlg, "text_tooltitle"), "鬼剑士光剑特效") << "no title: the name stands for it";
    EXPECT_NE(dlg.FindChildByName2<soui::SImageWnd>("detail_pic")->GetImage(), nullptr);
}

}  // namespace
