// What the window holds of the tool icons while pages are turned: the page on
// screen and the selection, decoded no larger than the tiles draw them, and
// pictures let go come back from the icon folder when their page shows again.
#include <QImage>

#include "MainWndFixture.h"
#include "mainwnd/LoadIconFile.h"
#include "platform/NativePath.h"
#include "platform/TextCodec.h"
#include "toolkit/qt/SImageWnd.h"

namespace mainwndtest {
namespace {

namespace fs = std::filesystem;

TEST(LoadIconFile, DecodesNoLargerThanItsBound) {
    testsupport::TempDir dir;
    const fs::path wide = dir / "wide.png", small = dir / "small.png", broken = dir / "broken.png";
    ASSERT_TRUE(QImage(600, 450, QImage::Format_ARGB32).save(QString::fromStdString(wide.string())));
    ASSERT_TRUE(QImage(64, 64, QImage::Format_ARGB32).save(QString::fromStdString(small.string())));
    // The name says PNG but the content is no image, so decoding has to yield null, as it does for
    // a file that doesn't exist.
    testsupport::WriteFile(broken, "<html>404</html>");
    struct Row {
        fs::path file;
        CIconCache::PictureBound bound;
        int width, height;  // 0: no picture
    };
    // Each side is limited on its own and nothing is enlarged: 600x450 within 1000x100 becomes
    // 600x100, without keeping its proportions, and 64x64 within 220x165 stays as it is. A bound
    // of 0 leaves that side unlimited.
    const std::vector<Row> rows = {
        {wide, {220, 165}, 220, 165},  {wide, {440, 330}, 440, 330}, {wide, {0, 0}, 600, 450},
        {wide, {1000, 100}, 600, 100}, {small, {220, 165}, 64, 64},   {broken, {220, 165}, 0, 0},
        {dir / "missing.png", {220, 165}, 0, 0},
    };
    for (const Row& row : rows) {
        IBitmapPtr picture = LoadIconFile(WidePath(row.file), row.bound);
        const std::string what = row.file.filename().string() + " in " + std::to_string(row.bound.width) + "x" +
                                 std::to_string(row.bound.height);
        if (!row.width) {
            EXPECT_EQ(picture, nullptr) << what;
            continue;
        }
        ASSERT_NE(picture, nullptr) << what;
        EXPECT_EQ(picture->Width(), row.width) << what;
        EXPECT_EQ(picture->Height(), row.height) << what;
    }
}

// Turns pages as a user would and compares the pictures on the tiles with those in the state
// store. Click waits for the catalogue only, so after ShowPage a test still has to wait for
// TilesShowTheirIcons.
class MainWndIconMemoryTest : public MainWndTest {
protected:
    // Clicks the page bar's button of page `page`.
    void ShowPage(int page) {
        auto* bar = Find("wnd_page");
        ASSERT_NE(bar, nullptr);
        // Buttons are told apart by their text. A label that is no number converts to 0 and so
        // matches no page from 1 up.
        for (soui::SWindow* button : bar->GetChildWindows())
            if (button->IsClass("radio") && button->isVisible() && button->GetWindowText().toInt() == page)
                return Click(button);
        FAIL() << "page " << page << " is not on the page bar";
    }
    // Every tool tile of the page shows the picture the state store holds for it.
    bool TilesShowTheirIcons() {
        const auto& icons = CAppData::GetInstance().m_mapToolIcons;
        const std::vector<int32_t> ids = TileIds();
        for (size_t i = 0; i < ids.size(); ++i) {
            // An id of 0 is a tile without a tool, which has no picture to wait for.
            if (ids[i] == 0) continue;
            soui::SItemPanel* panel = TilePanel(static_cast<int>(i));
            auto* pic = panel ? panel->FindChildByName2<soui::SImageWnd>("mod_pic") : nullptr;
            // Compares the picture objects, not their pixels: the tile must show the very one the
            // store holds.
            if (!pic || !icons.Find(ids[i]) || pic->GetImage() != icons.Find(ids[i])) return false;
        }
        // An empty page counts as not ready, so a wait can't succeed before there are tiles.
        return !ids.empty();
    }
    // A set, so that a tool shown twice counts once. Empty tiles together add a single 0, which
    // loosens the size limits below by at most one.
    std::set<int32_t> ToolsOnScreen() {
        const std::vector<int32_t> ids = TileIds();
        return {ids.begin(), ids.end()};
    }
};

TEST_F(MainWndIconMemoryTest, HoldsThePageAndTheSelectionAndLoadsLeftPagesAgain) {
    OpenMainWindow();
    ASSERT_TRUE(WaitFor([&] { return TilesShowTheirIcons(); }));
    auto& icons = CAppData::GetInstance().m_mapToolIcons;
    icons.SetBound(0);  // nothing beyond what is shown and selected
    // The last tile of page 1 is selected, so its picture must outlive the page turns while its
    // neighbours' need not.
    const int32_t selected = TileIds().back();
    ClickTileSwitch(static_cast<int>(TileIds().size()) - 1, "btn_turnon");
    ASSERT_EQ(SelectedIds(), std::vector<int32_t>{selected});
    const IBitmapPtr selectedPicture = icons.Find(selected);
    ASSERT_NE(selectedPicture, nullptr);
    std::map<int32_t, IBitmapPtr> firstPage;
    // Remembered by id, to tell at the end which pictures were kept and which were decoded anew.
    for (int32_t id : TileIds()) firstPage[id] = icons.Find(id);

    for (int page = 2; page <= 5; ++page) {
        ShowPage(page);
        ASSERT_TRUE(WaitFor([&] { return TilesShowTheirIcons(); })) << "page " << page;
        // The one extra is the selected tool, whose tile is on page 1 and not on these pages.
        EXPECT_LE(icons.size(), ToolsOnScreen().size() + 1) << "page " << page;
        EXPECT_EQ(icons.Find(selected), selectedPicture) << "the selected tool keeps its picture";
        auto* rowPic = RowPanel(0) ? RowPanel(0)->FindChildByName2<soui::SImageWnd>("mod_pic") : nullptr;
        ASSERT_NE(rowPic, nullptr);
        // The row in the selection list shares the stored picture and has no copy of its own.
        EXPECT_EQ(rowPic->GetImage(), selectedPicture);
    }
    // Page 1 again: its pictures were let go and come back from the folder.
    ShowPage(1);
    EXPECT_TRUE(WaitFor([&] { return TilesShowTheirIcons(); }));
    // No extra one this time, because the selected tool is itself on page 1 and already counted.
    EXPECT_LE(icons.size(), ToolsOnScreen().size());
    for (const auto& [id, before] : firstPage) {
        if (id == 0) continue;
        if (id == selected) EXPECT_EQ(icons.Find(id), before) << "kept all along";
        else EXPECT_NE(icons.Find(id), before) << id << " is decoded again";
    }
}

TEST_F(MainWndIconMemoryTest, ALargePictureIsDecodedAtTheSizeTheTileDrawsIt) {
    OpenMainWindow();
    ASSERT_TRUE(WaitFor([&] { return TilesShowTheirIcons(); }));
    auto* pic = TilePanel(1)->FindChildByName2<soui::SImageWnd>("mod_pic");
    ASSERT_NE(pic, nullptr);
    // Widget sizes are in logical pixels; the device pixel ratio turns them into the pixels really
    // drawn. At a ratio of 2, a picture of 110x80 is drawn with 220x160.
    const QSize drawn = pic->size() * pic->devicePixelRatioF();
    ASSERT_FALSE(drawn.isEmpty());

    // Page 2's first tool has a picture four times the tile's in its file.
    CAppData& app = CAppData::GetInstance();
    // Page 2 is shown once to learn its tool ids and file names, then left, so that its file can
    // be replaced while it is off screen.
    ShowPage(2);
    ASSERT_TRUE(WaitFor([&] { return TilesShowTheirIcons(); }));
    std::vector<int32_t> page2 = TileIds();
    ShowPage(3);
    ASSERT_TRUE(WaitFor([&] { return TilesShowTheirIcons(); }));
    // With no room beyond what is shown and selected, page 2's old pictures can't be kept and its
    // return has to read the files.
    app.m_mapToolIcons.SetBound(0);
    const int32_t large = *std::find_if(page2.begin(), page2.end(), [](int32_t id) { return id != 0; });
    // The two parts are joined without a separator, so the folder string has to end with one.
    const std::u16string file = app.m_strIconDir + platform::AnsiToWide(app.m_mapTileTools.at(large).iconFileName);
    // Four times the drawn size on each side, so sixteen times the pixels. The format is named
    // because the file's extension may be another.
    ASSERT_TRUE(QImage(drawn * 4, QImage::Format_ARGB32).save(QString::fromStdU16String(file), "PNG"));
    ShowPage(2);
    ASSERT_TRUE(WaitFor([&] { return TilesShowTheirIcons(); }));
    IBitmapPtr picture = app.m_mapToolIcons.Find(large);
    ASSERT_NE(picture, nullptr);
    // Both sides exceed the bound by the same factor, so the decoded picture must match the drawn
    // size exactly.
    EXPECT_EQ(QSize(picture->Width(), picture->Height()), drawn);
}

}  // namespace
}  // namespace mainwndtest
