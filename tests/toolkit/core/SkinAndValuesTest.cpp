/*
 * Checks the toolkit's value layer without opening a window: skin geometry, attribute parsing, the
 * UI definition tables, the name and id table, and the adapter base. The geometry and parsing
 * tests call free functions and compare exact results. The definition tests share a fixture that
 * serves small XML resources from memory, so each load follows references from the main definition
 * to its tables. The adapter test follows notifications and reference counts through to the
 * adapter's destruction.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <limits>

#include "platform/DebugOutput.h"
#include "toolkit/core/AttrParse.h"
#include "toolkit/core/FontDesc.h"
#include "toolkit/core/SAdapterBase.h"
#include "toolkit/core/SColor.h"
#include "toolkit/core/SNamedID.h"
#include "toolkit/core/SUiDef.h"
#include "toolkit/core/SkinGeometry.h"

using namespace soui;

namespace {

struct StateCase {
    CSize image;
    int states;
    bool vertical;
    int state;
    CRect expected;
};

TEST(SkinGeometry, StateRectanglesOfImageLists) {
    // A frame is the image's length divided by the states: 112 / 4 = 28, so state 3 starts at 3 *
    // 28 = 84. The vertical row splits the height instead, 90 / 3 = 30. A state outside the range
    // falls back to frame 0, and a count of 0 gives the whole image.
    const StateCase cases[] = {
        {{112, 28}, 4, false, 0, {0, 0, 28, 28}},      // skin_btn_close, normal
        {{112, 28}, 4, false, 3, {84, 0, 112, 28}},    // disabled
        {{102, 16}, 3, false, 2, {68, 0, 102, 16}},    // skin_turnon, pushed
        {{102, 16}, 3, false, 3, {0, 0, 34, 16}},      // no 4th frame: frame 0
        {{102, 16}, 3, false, -1, {0, 0, 34, 16}},
        {{76, 28}, 1, false, 2, {0, 0, 76, 28}},       // an image frame has one state
        {{30, 90}, 3, true, 1, {0, 30, 30, 60}},
        {{40, 20}, 0, false, 0, {0, 0, 40, 20}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SkinStateRect(c.image, c.states, c.vertical, c.state), c.expected)
            << c.image.cx << "x" << c.image.cy << "/" << c.states << " state " << c.state;
}

TEST(SkinGeometry, NineSliceKeepsCornersAndStretchesTheRest) {
    // skin_menu_bkg: 154 x 56 with margins 8,4,8,12 stretched to 200 x 100.
    auto parts = NineSlice({0, 0, 154, 56}, {0, 0, 200, 100}, {8, 4, 8, 12});
    ASSERT_EQ(parts.size(), 9u);
    EXPECT_EQ(parts[0], (SlicePart{{0, 0, 8, 4}, {0, 0, 8, 4}}));
    // The centre part: the source ends at 154 - 8 = 146 and 56 - 12 = 44, the destination at 200 -
    // 8 = 192 and 100 - 12 = 88. Corners keep their size, so the stretching falls between them.
    EXPECT_EQ(parts[4], (SlicePart{{8, 4, 146, 44}, {8, 4, 192, 88}}));
    EXPECT_EQ(parts[8], (SlicePart{{146, 44, 154, 56}, {192, 88, 200, 100}}));
    // Horizontal margins only (the progress skins): three parts.
    auto bar = NineSlice({0, 0, 6, 6}, {0, 0, 100, 10}, {2, 0, 2, 0});
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(bar[1], (SlicePart{{2, 0, 4, 6}, {2, 0, 98, 10}}));
    // A destination narrower than the margins shrinks them in proportion.
    auto tiny = NineSlice({0, 0, 6, 6}, {0, 0, 2, 6}, {2, 0, 2, 0});
    // The margins want 2 + 2 = 4 pixels of a width of 2, so each gets 1. Nothing is left for the
    // middle, and an empty part is left out of the list.
    ASSERT_EQ(tiny.size(), 2u);
    EXPECT_EQ(tiny[0].dst, (CRect{0, 0, 1, 6}));
    // Margins a layout names beyond any picture: the whole rectangle goes to them, without overflow.
    const int huge = std::numeric_limits<int>::max();
    // The sum of two such margins does not fit an int, so the scaling needs a wider type. Equal
    // margins share the 300 pixels as 150 and 150 on both axes, which leaves just the four
    // corners.
    auto wide = NineSlice({0, 0, 300, 300}, {0, 0, 300, 300}, {huge, huge, huge, huge});
    ASSERT_EQ(wide.size(), 4u);
    EXPECT_EQ(wide[0].dst, (CRect{0, 0, 150, 150}));
    EXPECT_EQ(wide[3].dst, (CRect{150, 150, 300, 300}));
    // Negative margins cut nothing.
    auto negative = NineSlice({0, 0, 6, 6}, {0, 0, 100, 10}, {-5, 0, -5, 0});
    // Each -5 counts as 0, so a single part covers the whole destination.
    ASSERT_EQ(negative.size(), 1u);
    EXPECT_EQ(negative[0].dst, (CRect{0, 0, 100, 10}));
}

struct PartCase {
    int part;
    bool vertical;
    CRect expected;
};

TEST(SkinGeometry, VerticalScrollbarSkinParts) {
    const CSize image{12, 32};  // skin_vscroll
    // The picture's upper half, 32 / 2 = 16 pixels, is the thumb and the lower half the track that
    // both page parts share. An empty rectangle means the skin has no picture for that part, as
    // with the arrows, the corner, the gripper and the horizontal parts tried. The plain number 4
    // gives the same rectangle as SB_THUMBTRACK.
    const PartCase cases[] = {
        {SB_LINEUP, true, {}},       {SB_LINEDOWN, true, {}},      {SB_CORNER, true, {}},
        {SB_THUMBGRIPPER, true, {}}, {SB_THUMBTRACK, true, {0, 0, 12, 16}},
        {SB_PAGEUP, true, {0, 16, 12, 32}}, {SB_PAGEDOWN, true, {0, 16, 12, 32}},
        {4, true, {0, 0, 12, 16}},   {SB_THUMBTRACK, false, {}},   {SB_PAGEUP, false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VScrollbarPartRect(image, 1, c.part, c.vertical), c.expected) << "part " << c.part;
    EXPECT_EQ(VScrollbarWidth(image, 1), 12);
    // States lie side by side: 24 / 2 = 12 is the width of one.
    EXPECT_EQ(VScrollbarPartRect({24, 32}, 2, SB_THUMBTRACK, true), (CRect{0, 0, 12, 16}));
}

TEST(Values, ColoursFontsAndNumbers) {
    EXPECT_EQ(ParseColor("#232324"), (SColor{0x23, 0x23, 0x24, 255}));
    // Alpha comes last in the eight-digit form; the forms without it are opaque, 255.
    EXPECT_EQ(ParseColor("#FFFFFFc0"), (SColor{255, 255, 255, 0xc0}));
    EXPECT_EQ(ParseColor("rgb(11,11,11)"), (SColor{11, 11, 11, 255}));
    EXPECT_EQ(ParseColor("RGBA(1,2,3,4)"), (SColor{1, 2, 3, 4}));
    EXPECT_EQ(ParseColor("#fff"), (SColor{255, 255, 255, 255}));
    // Wrong digit counts, colour names, missing components, components above 255 and non-hex
    // digits all give an empty optional, not a substitute colour.
    for (const char* bad : {"", "#12345", "red", "rgb(1,2)", "rgb(1,2,300)", "#gg0000"})
        EXPECT_FALSE(ParseColor(bad).has_value()) << bad;

    FontDesc base{"宋体", 15};
    EXPECT_EQ(ParseFontDesc("face:微软雅黑,size:12", base), (FontDesc{"微软雅黑", 12}));
    // Fields the text does not name come from the base font, and an unreadable size below leaves
    // the base size in place.
    EXPECT_EQ(ParseFontDesc("underline:1,italic:1", base), (FontDesc{"宋体", 15, false, true, true}));
    EXPECT_EQ(ParseFontDesc("", base), base);
    EXPECT_EQ(ParseFontDesc("size:x", base), base);

    EXPECT_FALSE(ParseBool("0"));
    EXPECT_FALSE(ParseBool("FaLsE"));
    // Words other than "false" are not read as negative here: "no" counts as true.
    EXPECT_TRUE(ParseBool("no"));
    int n = 0;
    EXPECT_TRUE(ParseInt("0x25", n));
    EXPECT_EQ(n, 0x25);
    CRect r;
    // One number fills all four sides, while three numbers are refused.
    EXPECT_TRUE(ParseRect4("10", r));
    EXPECT_EQ(r, (CRect{10, 10, 10, 10}));
    EXPECT_FALSE(ParseRect4("1,2,3", r));
}

// Each test gets a fresh provider manager and an empty definition; a test that needs the tables
// must call Load itself.
class UiDefTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto mem = std::make_shared<SResProviderMem>();
        mem->Add("UIDEF", "XML_INIT", R"X(<uidef>
              <font face="宋体" size="15"/>
              <string src="values:string"/>
              <color src="values:color"/>
              <skin src="values:skin"/>
              <style>
                <class name="btn_page" colorText="#7C7E80" font="face:微软雅黑,size:12"/>
              </style>
              <objattr><button focusable="0" colorText="#000000"/></objattr>
            </uidef>)X");
        mem->Add("VALUES", "STRING", R"X(<string><title value=""/><ver value="1.0"/></string>)X");
        // The table's type and name differ in case from those of its neighbours on purpose for the
        // lookup, and a colour may stand in the value attribute or as the element's text.
        mem->Add("values", "color", R"X(<color><red value="rgb(255,0,0)"/><gray>#808080</gray></color>)X");
        mem->Add("VALUES", "SKIN", R"X(<skin>
              <imglist name="skin_btn_close" src="PNG:IDB_PNG_BTN_CLOSE" states="4"/>
              <vscrollbar name="skin_vscroll" src="PNG:IDB_PNG_DEFVSCROLL" states="1" margin="3"/>
            </skin>)X");
        res.AddProvider(mem);
    }
    SResProviderMgr res;
    SUiDef def;
};

TEST_F(UiDefTest, LoadsTablesByReferenceWithoutCase) {
    ASSERT_TRUE(def.Load(res, "uidef:xml_init"));
    EXPECT_EQ(def.DefaultFont(), (FontDesc{"宋体", 15}));
    EXPECT_EQ(def.Strings().at("ver"), "1.0");
    EXPECT_EQ(def.ResolveValue("@string/title"), "");
    EXPECT_EQ(def.ResolveValue("@color/gray"), "#808080");
    // An unknown name resolves to an empty string, not to the reference itself; text that is no
    // reference passes through unchanged.
    EXPECT_EQ(def.ResolveValue("@color/none"), "");
    EXPECT_EQ(def.ResolveValue("#123456"), "#123456");
    // Skins keep document order, and the element's tag becomes the kind.
    ASSERT_EQ(def.Skins().size(), 2u);
    EXPECT_EQ(def.Skins()[1].kind, "vscrollbar");
    EXPECT_EQ(def.Skins()[1].name, "skin_vscroll");
}

TEST_F(UiDefTest, AttributesApplyDefaultsThenClassThenOwn) {
    ASSERT_TRUE(def.Load(res, "uidef:xml_init"));
    pugi::xml_document doc;
    doc.load_string(R"X(<button class="btn_page" name="b" colorText="@color/red"/>)X");
    AttrList attrs = def.EffectiveAttributes("button", doc.first_child());
    // The list keeps repeated names instead of merging them, so its order decides: colorText
    // appears as the default #000000, the class's #7C7E80 and last the element's own value, with
    // @color/red already resolved. Applying the list from front to back lets the last one win.
    AttrList expected{{"focusable", "0"},   {"colorText", "#000000"}, {"colorText", "#7C7E80"},
                      {"font", "face:微软雅黑,size:12"}, {"class", "btn_page"},  {"name", "b"},
                      {"colorText", "rgb(255,0,0)"}};
    EXPECT_EQ(attrs, expected);
}

TEST_F(UiDefTest, MissingOrBrokenDefinitionsAreReported) {
    // The capture has to exist before the loads, whose messages it collects.
    platform::DebugOutputCapture capture;
    EXPECT_FALSE(def.Load(res, "uidef:nothing"));
    auto mem = std::make_shared<SResProviderMem>();
    // The XML is cut off inside a tag, so the resource is found but cannot be parsed, unlike the
    // missing one above.
    mem->Add("uidef", "broken", "<uidef><font");
    res.AddProvider(mem);
    EXPECT_FALSE(def.Load(res, "uidef:broken"));
    EXPECT_TRUE(capture.Contains("uidef:nothing"));
    EXPECT_TRUE(capture.Contains("uidef:broken"));
}

TEST(NamedId, TableMapsBothWays) {
    const NamedIdEntry table[] = {{"_name_start", 65535}, {"tag_pagea", 65548}, {"btn_page1", 65580},
                                  {"tag_pagea", 1}};
    SNamedID ids;
    ids.Init(table, 4);
    // Four entries go in, but the repeated tag_pagea is not counted again.
    EXPECT_EQ(ids.Count(), 3u);
    EXPECT_EQ(ids.IdOf("tag_pagea"), 65548) << "the first entry of a name wins";
    EXPECT_EQ(ids.NameOf(65580), "btn_page1");
    // 0 is the answer for an unknown name, so an entry with id 0 could not be told from a missing
    // one.
    EXPECT_EQ(ids.IdOf("nothing"), 0);
}

class CountingAdapter : public SAdapterBase {
public:
    // The flag belongs to the test and must outlive the adapter, because the destructor writes
    // through the pointer; it can still be read once the adapter is gone.
    explicit CountingAdapter(bool* destroyed) : m_destroyed(destroyed) {}
    ~CountingAdapter() override { *m_destroyed = true; }
    int getCount() override { return 3; }
    void getView(int, SWindow*, const pugi::xml_node&) override {}

private:
    bool* m_destroyed;
};

class Observer : public IDataSetObserver {
public:
    void onChanged() override { ++changed; }
    void onInvalidated() override { ++invalidated; }
    int changed = 0, invalidated = 0;
};

TEST(AdapterBase, ObserversAndReferenceCounting) {
    bool destroyed = false;
    // A new adapter starts with one reference, held by its creator, and is freed through Release,
    // not by a direct delete.
    auto* adapter = new CountingAdapter(&destroyed);
    Observer a, b;
    adapter->registerDataSetObserver(&a);
    adapter->registerDataSetObserver(&a);
    adapter->registerDataSetObserver(&b);
    adapter->notifyDataSetChanged();
    EXPECT_EQ(a.changed, 1) << "an observer registered twice is told once";
    adapter->unregisterDataSetObserver(&b);
    adapter->notifyDataSetInvalidated();
    EXPECT_EQ(b.invalidated, 0);
    {
        // The smart pointer adds its own reference, 1 + 1 = 2. Release leaves 1, and the end of
        // this block drops the last one, which destroys the adapter; the raw pointer must not be
        // used after that.
        SAutoRefPtr<SAdapterBase> view(adapter);  // the view's reference
        EXPECT_EQ(adapter->RefCount(), 2);
        adapter->Release();                        // the creator lets go
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
