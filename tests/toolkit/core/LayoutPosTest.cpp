/*
 * Pins the layout arithmetic with rectangles worked out by hand. A position text is parsed into
 * items, stored in a LayoutChild beside its explicit and preferred sizes, and laid out against a
 * parent rectangle. Anchored children refer to the parent's edges or centre or to a neighbouring
 * child, while linear stacks place children one after another with an interval. The layout
 * functions write their results into the vector passed in, which is where the tests read them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "toolkit/core/LayoutPos.h"

using namespace soui;

namespace {

LayoutChild Child(const char* pos, int w = SIZE_UNSPECIFIED, int h = SIZE_UNSPECIFIED, CSize pref = {}) {
    LayoutChild c;
    // Empty text skips the parser, which rejects it, and leaves param.pos at its default. Text
    // that does not parse is reported as a failure but the child is still returned.
    if (pos && *pos) {
        auto items = ParsePos(pos);
        EXPECT_TRUE(items.has_value()) << pos;
        if (items) c.param.pos = *items;
    }
    c.param.width = w;
    c.param.height = h;
    c.preferred = pref;
    return c;
}

struct SingleCase {
    const char* pos;
    int width, height;
    CSize preferred;
    CRect expected;
};

// A parent of 1340 x 826 at the origin, as the main window.
TEST(LayoutPos, SingleChildPlacement) {
    const CRect parent{0, 0, 1340, 826};
    // A plain number counts from the near edge, a minus sign from the far edge, | from the centre,
    // and @ gives a size. So |-50,-40,@100,@30 starts at 670 - 50 = 620 and 826 - 40 = 786 and
    // ends at 720 and 816. With two items, the size comes from width and height, or from the
    // preferred size when those are unspecified.
    const SingleCase cases[] = {
        {"0,0,-0,@62", -3, -3, {}, {0, 0, 1340, 62}},
        {"|-50,-40,@100,@30", -3, -3, {}, {620, 786, 720, 816}},
        {"-213,26,@183,@28", -3, -3, {}, {1127, 26, 1310, 54}},
        {"365,-97,-361,-63", -3, -3, {}, {365, 729, 979, 763}},
        {"20,144,-10,-144", -3, -3, {}, {20, 144, 1330, 682}},
        {"-40,17", -3, -3, {28, 28}, {1300, 17, 1328, 45}},            // size from content
        {"10,10", 50, 20, {28, 28}, {10, 10, 60, 30}},                 // explicit size wins
        {"10,10", -2, 20, {}, {10, 10, 1350, 30}},                     // full width
        {"50%,0,100%,-0", -3, -3, {}, {670, 0, 1340, 826}},
        {"|0,|0", 100, 50, {}, {670, 413, 770, 463}},
        {"", -3, -3, {}, {0, 0, 1340, 826}},                           // nothing: fill
        {"", 30, 40, {}, {0, 0, 30, 40}},
    };
    for (const auto& c : cases) {
        std::vector<LayoutChild> children{Child(c.pos, c.width, c.height, c.preferred)};
        LayoutAnchored(parent, children);
        EXPECT_TRUE(children[0].resolved) << c.pos;
        EXPECT_EQ(children[0].rect, c.expected) << "pos \"" << c.pos << "\"";
    }
}

TEST(LayoutPos, SiblingsAreReferencedBothWays) {
    // The three areas of the main window, plus a child placed before the one it refers to.
    std::vector<LayoutChild> children{
        Child("0,0,-0,@62"),
        Child("0,[0,-336,-0"),
        Child("[1,{0,-0,-0"),
    };
    // [ and { take the previous child's far and near edge: the second child's top is 62 + 0, and
    // the third starts at 1004 + 1 = 1005 across and 62 down.
    LayoutAnchored({0, 0, 1340, 826}, children);
    EXPECT_EQ(children[1].rect, (CRect{0, 62, 1004, 826}));
    EXPECT_EQ(children[2].rect, (CRect{1005, 62, 1340, 826}));

    std::vector<LayoutChild> forward{
        Child("10,10,]-5,@20"),   // ends 5 left of the next one
        Child("}10,10,@30,@20"),  // refers to the one after it
        Child("100,10,@40,@20"),
    };
    // Only the last child can be placed on its own. Its right edge of 140 puts the middle one at
    // 150, and ] takes that near edge, so the first ends at 150 - 5 = 145.
    LayoutAnchored({0, 0, 400, 100}, forward);
    EXPECT_EQ(forward[2].rect, (CRect{100, 10, 140, 30}));
    EXPECT_EQ(forward[1].rect, (CRect{150, 10, 180, 30}));
    EXPECT_EQ(forward[0].rect, (CRect{10, 10, 145, 30}));
}

TEST(LayoutPos, ACycleLeavesTheChildrenUnresolvedInsteadOfHanging) {
    // The first child's left needs the second's left, which needs the first's right, which is the
    // first's left plus 10.
    std::vector<LayoutChild> children{Child("]0,0,@10,@10"), Child("[0,0,@10,@10")};
    LayoutAnchored({0, 0, 100, 100}, children);
    EXPECT_FALSE(children[0].resolved);
    EXPECT_FALSE(children[1].resolved);
    EXPECT_TRUE(children[0].rect.IsEmpty());
}

TEST(LayoutPos, ParentOffsetAndOffsetAttribute) {
    auto c = Child("|0,|0", 100, 40);
    // The offset is a fraction of the child's own size: the parent's centre 200,300 moves back by
    // 50 and 20 to 150,280. The sibling follows the moved bottom edge, 320 + 10 = 330.
    c.param.offsetX = -0.5f;
    c.param.offsetY = -0.5f;
    std::vector<LayoutChild> children{c, Child("0,[10,-0,-0")};
    LayoutAnchored({100, 200, 300, 400}, children);
    EXPECT_EQ(children[0].rect, (CRect{150, 280, 250, 320}));
    EXPECT_EQ(children[1].rect, (CRect{100, 330, 300, 400}));
}

TEST(LayoutPos, ParsingRejectsBadText) {
    // Two or four items are accepted, a size cannot come first, and a sibling reference needs a
    // number that is not a percentage.
    for (const char* bad : {"", "1", "1,2,3", "a,b", "1,2,3,4,5", "@1,2", "[,3", "1,2,@x,4", "[5%,1"})
        EXPECT_FALSE(ParsePos(bad).has_value()) << bad;
    auto items = ParsePos(" -0 , [ -5 ,@ 12,}3");
    ASSERT_TRUE(items);
    // The sign picks the edge even when the number is zero, so -0 is not the same as 0.
    EXPECT_EQ((*items)[0], (PosItem{PosItem::Ref::Far, 0}));
    EXPECT_EQ((*items)[1], (PosItem{PosItem::Ref::PrevFar, -5}));
    EXPECT_EQ((*items)[2], (PosItem{PosItem::Ref::Size, 12}));
    EXPECT_EQ((*items)[3], (PosItem{PosItem::Ref::NextFar, 3}));
    int size = 0;
    EXPECT_TRUE(ParseSizeSpec("full", size));
    EXPECT_EQ(size, SIZE_MATCH_PARENT);
    EXPECT_FALSE(ParseSizeSpec("-7", size));
}

TEST(LayoutPos, WrapContentAndLinearStacks) {
    std::vector<LayoutChild> children{Child("10,10,@50,@20"), Child("0,40", 30, 10), Child("-5,0,@100,@100")};
    // The first child reaches 10 + 50 = 60 by 30 and the second 30 by 40 + 10 = 50; the larger of
    // each counts.
    EXPECT_EQ(WrapContentSize(children), (CSize{60, 50})) << "far-edge children do not count";

    std::vector<LayoutChild> stack{Child("", -1, -1, {80, 16}), Child("", -2, 20, {10, 10})};
    // The height is 16 + 4 + 20 = 40, with the interval only between children, and the width is
    // that of the widest.
    EXPECT_EQ(LinearWrapSize(true, 4, stack), (CSize{80, 40}));
    LayoutLinear({10, 10, 110, 110}, true, 4, stack);
    EXPECT_EQ(stack[0].rect, (CRect{10, 10, 90, 26}));
    EXPECT_EQ(stack[1].rect, (CRect{10, 30, 110, 50}));
}

// Values out of a layout file can be as large as an int; sums stop at its limits.
TEST(LayoutPos, HugeValuesSaturateInsteadOfOverflowing) {
    constexpr int kMax = std::numeric_limits<int>::max();
    std::vector<LayoutChild> stack{Child("", 20, 20), Child("", 20, 20), Child("", 20, 20)};
    EXPECT_EQ(LinearWrapSize(false, kMax - 5, stack).cx, kMax);
    // The second child would start at 20 + kMax - 5, which is 15 past the limit.
    LayoutLinear({0, 0, 100, 100}, false, kMax - 5, stack);
    EXPECT_EQ(stack[1].rect.left, kMax);
    EXPECT_EQ(stack[2].rect.left, kMax);
    // A child that fills the rest after a hugely negative interval.
    std::vector<LayoutChild> back{Child("", 20, 20), Child("", SIZE_MATCH_PARENT, 20)};
    // The second child runs from the minimum plus 20 to the parent's 300. That width does not fit
    // an int, so the edges have to be right without it.
    LayoutLinear({0, 0, 300, 300}, false, std::numeric_limits<int>::min(), back);
    EXPECT_EQ(back[1].rect, (CRect{std::numeric_limits<int>::min() + 20, 0, 300, 20}));
    // Anchored positions beyond the int range, beside siblings that refer to them.
    std::vector<LayoutChild> anchored{Child("10,10,@20,@20"), Child("{3,}4,999999400000000,-2"),
                                      Child("-999999400000000,0,@10,@10"), Child("[5,0,@10,@10")};
    // The second and last children take edges from neighbours, so clamped values go into further
    // sums and must not wrap there either.
    LayoutAnchored({0, 0, 300, 300}, anchored);
    EXPECT_EQ(anchored[1].rect.right, std::numeric_limits<int>::max());
    EXPECT_LT(anchored[2].rect.left, -2000000000);
    for (const auto& c : anchored) EXPECT_TRUE(c.resolved);
    // The right edge would be 4000000000, above the int maximum of 2147483647.
    std::vector<LayoutChild> far{Child("2000000000,0,@2000000000,@10")};
    EXPECT_EQ(WrapContentSize(far).cx, kMax);
}

}  // namespace
