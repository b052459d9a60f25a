// The state store's icon map: shared per file, bounded, keeping what is shown.
#include "state/CToolIconMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Holds a size and no pixels; 10 x 10 at 4 bytes a pixel gives the 400 bytes the tests count in.
class Picture : public IBitmap {
public:
    Picture(int w, int h) : m_w(w), m_h(h) {}
    int Width() const override { return m_w; }
    int Height() const override { return m_h; }

private:
    int m_w, m_h;
};

// A 10x10 picture takes 400 bytes.
constexpr uint64_t kPictureBytes = 400;
// Each call makes a separate object, so comparing pointers tells a shared picture from a second
// decode of the same file.
IBitmapPtr NewPicture() { return std::make_shared<Picture>(10, 10); }
std::string FileOf(int32_t id) { return "tool_" + std::to_string(id) + ".png"; }

// Shows a page as the icon cache does: on screen first, then its pictures.
void ShowPage(CToolIconMap& icons, const std::vector<int32_t>& ids) {
    icons.SetOnScreen(ids);
    // Reuse is tried first, so a new picture is made only for a file the map does not hold. The
    // ids are on screen by then, which lets a page of four fill up under a bound of two.
    for (int32_t id : ids)
        if (!icons.Reuse(id, FileOf(id))) icons.Insert(id, FileOf(id), NewPicture());
}

std::vector<int32_t> Page(int32_t first, int count = 4) {
    std::vector<int32_t> ids;
    for (int32_t id = first; id < first + count; ++id) ids.push_back(id);
    return ids;
}

TEST(ToolIconMap, ToolsNamingOneFileShareItsPictureAndNoneIsReplaced) {
    CToolIconMap icons;
    IBitmapPtr first = NewPicture();
    EXPECT_EQ(icons.Insert(1, "a.png", first), first);
    EXPECT_EQ(icons.Reuse(2, "a.png"), first) << "a second tool naming the file shares its picture";
    EXPECT_EQ(icons.Insert(3, "a.png", NewPicture()), first) << "a second decode of the file is not kept";
    // The map answers with the picture tool 1 already has, and b.png leaves no trace: the size
    // checked below stays 1.
    EXPECT_EQ(icons.Insert(1, "b.png", NewPicture()), first) << "a tool keeps the picture it has";
    EXPECT_EQ(icons.Find(2), first);
    EXPECT_EQ(icons.Find(3), first);
    EXPECT_EQ(icons.size(), 1u);
    // Tools 1, 2 and 3 point at one file, so its 400 bytes count once, not three times.
    EXPECT_EQ(icons.Bytes(), kPictureBytes);

    EXPECT_EQ(icons.Insert(4, "c.png", nullptr), nullptr) << "nothing decoded, nothing held";
    EXPECT_EQ(icons.Find(4), nullptr);
    EXPECT_EQ(icons.Reuse(5, "unknown.png"), nullptr);
    EXPECT_EQ(icons.count(5), 0u);
    EXPECT_EQ(icons.size(), 1u);
}

TEST(ToolIconMap, KeepsThePageOnScreenAndTheSelectionAndBoundsTheRest) {
    // Two pictures' worth beyond what is kept.
    CToolIconMap icons(2 * kPictureBytes);
    icons.SetSelected({1});
    ShowPage(icons, Page(1));  // 1..4
    EXPECT_EQ(icons.size(), 4u) << "the page on screen stays whatever the bound";
    ShowPage(icons, Page(5));  // 5..8: of 2..4 the two shown last stay; 1 is selected
    EXPECT_EQ(icons.size(), 4u + 1 + 2);
    for (int32_t id : Page(5)) EXPECT_TRUE(icons.Find(id)) << id;
    EXPECT_TRUE(icons.Find(1)) << "a selected tool's picture stays";
    EXPECT_EQ(icons.Bytes(), (4 + 1 + 2) * kPictureBytes);

    struct Row {
        const char* what;
        std::vector<int32_t> page;
        std::vector<int32_t> held, gone;
    };
    // The rows run in order on one map, each starting from what the row before left. After Page(9)
    // the others are 3 to 8, of which 7 and 8 were shown last; after Page(1) they are 7 to 12,
    // leaving 11 and 12. Tool 1 is then both selected and on screen, so six pictures are held, not
    // seven.
    const std::vector<Row> rows = {
        {"a new page lets the pictures shown longest ago go", Page(9), {1, 7, 8, 9, 10, 11, 12}, {2, 3, 4, 5, 6}},
        {"a page shown again comes back from the files", Page(1), {1, 2, 3, 4, 11, 12}, {5, 6, 7, 8, 9, 10}},
        {"the same page again lets nothing go", Page(1), {1, 2, 3, 4, 11, 12}, {5, 6, 7, 8, 9, 10}},
    };
    for (const Row& row : rows) {
        ShowPage(icons, row.page);
        for (int32_t id : row.held) EXPECT_TRUE(icons.Find(id)) << row.what << ": " << id;
        for (int32_t id : row.gone) EXPECT_FALSE(icons.Find(id)) << row.what << ": " << id;
        EXPECT_LE(icons.Bytes(), (4 + 1 + 2) * kPictureBytes) << row.what;
    }

    // Turned off, a tool's picture is one of the others.
    icons.SetSelected({});
    ShowPage(icons, Page(20));
    ShowPage(icons, Page(30));
    EXPECT_FALSE(icons.Find(1));
    // KeptFiles names the page's files alone, although the bound leaves room for two pictures of
    // the page before.
    EXPECT_EQ(icons.KeptFiles(), (std::set<std::string>{FileOf(30), FileOf(31), FileOf(32), FileOf(33)}));
}

TEST(ToolIconMap, StaysFlatOverManyPagesAndFollowsItsBound) {
    CToolIconMap icons(10 * kPictureBytes);
    // Tool 500 is selected long before the page 497 to 504 first brings its picture.
    icons.SetSelected({3, 500});
    for (int32_t first = 1; first < 4000; first += 8) {
        ShowPage(icons, Page(first, 8));
        ASSERT_LE(icons.Bytes(), (8 + 2 + 10) * kPictureBytes) << "after the page from " << first;
    }
    EXPECT_TRUE(icons.Find(3));
    EXPECT_TRUE(icons.Find(500));
    icons.SetBound(0);
    // With no room for others, the last page, 3993 to 4000, and tools 3 and 500 remain: ten
    // pictures.
    EXPECT_EQ(icons.size(), 8u + 2) << "a lower bound lets go at once";
    icons.clear();
    EXPECT_TRUE(icons.empty());
    EXPECT_TRUE(icons.KeptFiles().empty());
}

}  // namespace
