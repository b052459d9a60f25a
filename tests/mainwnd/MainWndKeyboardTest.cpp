// The main window by keys alone: the tag row, the tiles with their switches,
// Page Up and Page Down in the tile view, and apply, as a keyboard user goes.
#include <QApplication>

#include "MainWndFixture.h"
#include "toolkit/qt/SEdit.h"

namespace mainwndtest {
namespace {

class MainWndKeyboardTest : public MainWndTest {
protected:
    QWidget* Focus() const { return QApplication::focusWidget(); }
    // A key to the focused control, and the catalogue answer it may ask for.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(Focus(), nullptr);
        QTest::keyClick(Focus(), key, modifiers);
        ASSERT_TRUE(WaitForCatalogue());
    }
    int CheckedPage() {
        for (int i = 1; i <= 7; ++i)
            if (soui::SWindow* b = Find("btn_page" + std::to_string(i)); b && b->IsChecked() && b->isVisible())
                return b->GetWindowText().toInt();
        return 0;
    }
};

TEST_F(MainWndKeyboardTest, TabsTilesPagesAndTheSwitchGoByKeys) {
    OpenMainWindow();
    m_dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    auto* search = Find<soui::SEdit>("edit_search");
    ASSERT_NE(search, nullptr);
    search->GetLineEdit()->setFocus(Qt::TabFocusReason);

    // Back to the tag row, along it to 鬼剑士 and Space: the same filter as a click.
    Key(Qt::Key_Backtab);
    ASSERT_EQ(Focus(), Find("tag_pagea"));
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Right);
    ASSERT_EQ(Focus(), Find("tag_pagef"));
    Key(Qt::Key_Space);
    EXPECT_TRUE(Find("tag_pagef")->IsChecked());
    EXPECT_EQ(CAppData::GetInstance().m_strTagFilter, "46");

    // Search box, its button, then the first tile; Space turns its switch on.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focus(), TilePanel(0));
    const int32_t first = TileIds().at(0);
    Key(Qt::Key_Space);
    EXPECT_EQ(SelectedIds(), std::vector<int32_t>{first});
    EXPECT_EQ(Focus(), TilePanel(0)) << "the focus stays on the tile";

    // Page Down and Page Up turn the page from the tiles, as the page bar does.
    Click("tag_pageb");  // 热门补丁: more than one page
    ASSERT_GT(m_dlg->TotalPages(), 1);
    TilePanel(0)->setFocus(Qt::TabFocusReason);
    const std::vector<int32_t> page1 = TileIds();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(CheckedPage(), 2);
    EXPECT_NE(TileIds(), page1);
    EXPECT_TRUE(Find("mod_titleview")->isAncestorOf(Focus())) << "the focus stays in the tiles";
    Key(Qt::Key_PageUp);
    EXPECT_EQ(CheckedPage(), 1);
    EXPECT_EQ(TileIds(), page1);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(CheckedPage(), 1) << "no page before the first";
    // Elsewhere Page Down is not the tiles' key.
    search->GetLineEdit()->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(CheckedPage(), 1);
}

}  // namespace
}  // namespace mainwndtest
