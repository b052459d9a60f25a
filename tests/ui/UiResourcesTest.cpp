// The global definitions, the skin table and its pictures, the menu template,
// the icon and the named-id table.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <map>
#include <set>

#include "UiResourceFixture.h"
#include "toolkit/core/SUiDef.h"
#include "ui/KzNamedIds.h"

namespace {

using uitest::AllResources;
using uitest::ReadResource;

// Compares the compiled-in interface resources with tables written out by hand. Two routes lead to
// them: ReadResource hands over the raw bytes of one picture, icon or menu template, while
// AllResources fills a provider from which SUiDef parses the global definitions. kSkins serves
// both routes, since its rows are held against the parsed skins and against the decoded pictures;
// a changed skin or picture therefore means changing its row too. The named-id test at the end
// reads a table in the program and needs no resource.
QImage LoadPng(const std::string& name) {
    // An unknown name gives empty bytes, and these decode to a null image instead of raising an
    // error, so callers find out through isNull or the size.
    const std::string bytes = ReadResource("PNG", QString::fromStdString(name));
    return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "PNG");
}

// Returns the first match. The marker lets a row demand that an attribute is missing, as the table
// below does for the align of btn_tab, and keeps that apart from an attribute that is present but
// empty.
std::string Attr(const soui::AttrList& attrs, const std::string& name) {
    for (const auto& [key, value] : attrs)
        if (key == name)
            return value;
    return "<absent>";
}

struct SkinRow {
    const char* name;
    const char* kind;
    const char* image;
    // Width and height describe the whole picture, in which the states lie side by side. For
    // skin_btn_close, 112 pixels over 4 states make frames 28 wide.
    int width, height, states;
};

// Must list every skin of the definitions, because the number of rows is compared with the number
// of parsed skin names. Each row also names a different picture, which the total of 39 relies on.
const SkinRow kSkins[] = {
    {"skin_logo", "imgframe", "IDB_PNG_LOGO", 76, 28, 1},
    {"skin_40male", "imgframe", "IDB_PNG_40MALE", 40, 40, 1},
    {"skin_triangle", "imgframe", "IDB_PNG_TRIANGLE", 12, 16, 1},
    {"skin_alpha", "imgframe", "IDB_PNG_ALPHA", 100, 100, 1},
    {"skin_download", "imgframe", "IDB_PNG_DOWNLOAD", 11, 10, 1},
    {"skin_collect", "imgframe", "IDB_PNG_COLLECT", 12, 12, 1},
    {"skin_total", "imgframe", "IDB_PNG_TOTAL", 9, 11, 1},
    {"skin_bkg", "imgframe", "IDB_PNG_BKG", 200, 200, 1},
    {"skin_tamsel", "imgframe", "IDB_PNG_TAMSEL", 48, 48, 1},
    {"skin_vscroll", "vscrollbar", "IDB_PNG_DEFVSCROLL", 12, 32, 1},
    {"skin_cbx_btn", "imglist", "IDB_PNG_CBXBTN", 102, 42, 3},
    {"skin_btn_close", "imglist", "IDB_PNG_BTN_CLOSE", 112, 28, 4},
    {"skin_btn_max", "imglist", "IDB_PNG_BTN_MAX", 112, 28, 4},
    {"skin_btn_restore", "imglist", "IDB_PNG_BTN_RESTORE", 112, 28, 4},
    {"skin_btn_min", "imglist", "IDB_PNG_BTN_MIN", 112, 28, 4},
    {"skin_btn_btnbkg", "imglist", "IDB_PNG_BTNBKG", 1172, 56, 4},
    {"skin_turnoff", "imglist", "IDB_PNG_MOD_TURNOFF", 102, 16, 3},
    {"skin_turnon", "imglist", "IDB_PNG_MOD_TURNON", 102, 16, 3},
    {"skin_btn_search", "imglist", "IDB_PNG_SEARCH", 64, 16, 4},
    {"skin_btn_hero", "imglist", "IDB_PNG_BTNHERO", 336, 28, 4},
    {"skin_warnning", "imgframe", "IDB_PNG_WARNNING", 45, 45, 1},
    {"skin_shadow", "imgframe", "IDB_PNG_SHADOW", 420, 420, 1},
    {"skin_qrcode", "imgframe", "IDB_PNG_QRCODE", 307, 311, 1},
    {"skin_menu_bkg", "imgframe", "IDB_PNG_MENUSKIN", 154, 56, 1},
    {"skin_menu_sep", "imgframe", "IDB_PNG_MENUSEP", 160, 20, 1},
    {"skin_menu_check", "imgframe", "IDB_PNG_MENUCHECK", 10, 10, 1},
    {"skin_state", "imglist", "IDB_PNG_STATE", 30, 10, 3},
    {"skin_menu_triangle", "imglist", "IDB_MENUTRIANGLE", 40, 20, 2},
    {"skin_menu_itembkg", "imgframe", "IDB_PNG_MENUITEMSKIN", 320, 30, 1},
    {"skin_prog_cok", "imgframe", "IDB_PNG_PROGRESSCOK", 6, 6, 1},
    {"skin_prog_bkg", "imgframe", "IDB_PNG_PROGRESSBKG", 6, 6, 1},
    {"skin_msg_close", "imglist", "IDB_PNG_MESSAGECLOSE", 200, 30, 4},
    {"skin_btn_page", "imglist", "IDB_PNG_BTNPAGE", 80, 20, 4},
};

// Avatar-style masks are not skins, so they have no row above and are counted and checked through
// this list.
const int kMaskSizes[] = {20, 30, 40, 50, 60, 100};

// The largest mask breaks the naming pattern: 20 gives IDB_PNG_20PMASK, but 100 gives
// IDB_PNG_100MASK without the P.
std::string MaskName(int size) {
    return size == 100 ? "IDB_PNG_100MASK" : "IDB_PNG_" + std::to_string(size) + "PMASK";
}

class UiDefTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The provider has to be registered first, since Load looks up its definition through
        // m_res. If loading fails, the assertion in SetUp keeps the test body from running on an
        // empty definition.
        m_res.AddProvider(AllResources());
        ASSERT_TRUE(m_def.Load(m_res, "uidef:xml_init"));
    }
    soui::SResProviderMgr m_res;
    soui::SUiDef m_def;
};

TEST_F(UiDefTest, GlobalFontStringsAndColours) {
    EXPECT_EQ(m_def.DefaultFont().face, "宋体");
    EXPECT_EQ(m_def.DefaultFont().size, 15);
    // Whole maps are compared here and for the colours, so an additional entry fails the test just
    // as a missing or changed one does.
    const std::map<std::string, std::string> strings{{"title", ""}, {"ver", "1.0"}};
    EXPECT_EQ(m_def.Strings(), strings);
    // Colours are held as the text of the definition, not as parsed values, so the notation
    // counts: gray stays in hex form while the others use rgb.
    const std::map<std::string, std::string> colors{{"red", "rgb(255,0,0)"},
                                                    {"green", "rgb(0,255,0)"},
                                                    {"blue", "rgb(0,0,255)"},
                                                    {"white", "rgb(255,255,255)"},
                                                    {"gray", "#808080"}};
    EXPECT_EQ(m_def.Colors(), colors);
}

TEST_F(UiDefTest, StyleClassesAndDefaults) {
    struct Row {
        const char* cls;
        const char* attr;
        const char* value;
    } rows[] = {
        {"normalbtn", "font", ""},
        {"normalbtn", "colorText", "#385e8b"},
        {"normalbtn", "colorTextDisable", "#91a7c0"},
        {"normalbtn", "textMode", "0x25"},
        {"normalbtn", "cursor", "hand"},
        {"normalbtn", "margin-x", "0"},
        {"cls_btn_weblink", "cursor", "hand"},
        {"cls_btn_weblink", "colorText", "#1e78d5"},
        {"cls_btn_weblink", "colorTextHover", "#1e78d5"},
        {"cls_btn_weblink", "font", "italic:1"},
        {"cls_btn_weblink", "fontHover", "underline:1,italic:1"},
        {"cls_comboview", "colorBorder", "#7C7E80"},
        {"cls_comboview", "margin", "1,1,1,1"},
        {"btn_page", "colorText", "#7C7E80"},
        {"btn_page", "colorTextHover", "#F8A80D"},
        {"btn_page", "colorTextPush", "#F8A80D"},
        {"btn_page", "align", "center"},
        {"btn_page", "valign", "middle"},
        {"btn_page", "font", "face:微软雅黑,size:12"},
        {"btn_page", "cursor", "hand"},
        {"btn_tab", "colorTextPush", "#F8A80D"},
        {"btn_tab", "focusable", "0"},
        {"btn_tab", "margin", "1,1,1,1"},
        {"btn_tab", "align", "<absent>"},
    };
    // Several rows share a class, and each looks it up afresh. The null check must be fatal
    // because the next line dereferences the pointer.
    for (const Row& row : rows) {
        const soui::AttrList* attrs = m_def.StyleClass(row.cls);
        ASSERT_NE(attrs, nullptr) << row.cls;
        EXPECT_EQ(Attr(*attrs, row.attr), row.value) << row.cls << "." << row.attr;
    }
    // These defaults are found by element tag and not by style class, so they are looked up
    // through ObjectDefaults.
    for (const char* tag : {"imgbtn", "button"}) {
        const soui::AttrList* attrs = m_def.ObjectDefaults(tag);
        ASSERT_NE(attrs, nullptr) << tag;
        EXPECT_EQ(Attr(*attrs, "focusable"), "0");
        EXPECT_EQ(Attr(*attrs, "drawFocusRect"), "0");
    }
}

TEST_F(UiDefTest, EverySkinHasItsKindImageAndStates) {
    std::map<std::string, const soui::SkinDef*> byName;
    for (const soui::SkinDef& def : m_def.Skins())
        byName[def.name] = &def;
    // Equal counts here, together with every row being found in the loop below, mean that neither
    // side has a skin name the other lacks.
    EXPECT_EQ(byName.size(), std::size(kSkins));
    for (const SkinRow& row : kSkins) {
        SCOPED_TRACE(row.name);
        // Must come before the lookup by operator[], which would insert a null pointer for an
        // unknown name and then have it dereferenced.
        ASSERT_TRUE(byName.count(row.name));
        const soui::SkinDef& def = *byName[row.name];
        EXPECT_EQ(def.kind, row.kind);
        EXPECT_EQ(Attr(def.attrs, "src"), std::string("PNG:") + row.image);
        // A single-frame skin need not spell out its states, so the attribute is compared only for
        // strips, such as "3" for skin_cbx_btn, and for the scrollbar, which must say "1".
        if (row.states > 1 || def.kind == "vscrollbar") {
            EXPECT_EQ(Attr(def.attrs, "states"), std::to_string(row.states));
        }
    }
    // The loop's fatal assertions end the test on a missing skin, so these four names are known to
    // be in the map by now.
    EXPECT_EQ(Attr(byName["skin_vscroll"]->attrs, "margin"), "3");
    EXPECT_EQ(Attr(byName["skin_menu_bkg"]->attrs, "margin"), "8,4,8,12");
    EXPECT_EQ(Attr(byName["skin_prog_cok"]->attrs, "margin-x"), "2");
    EXPECT_EQ(Attr(byName["skin_prog_bkg"]->attrs, "margin-x"), "2");
}

TEST(UiImagesTest, ThirtyNinePicturesAtTheirSizes) {
    std::set<std::string> names;
    for (const SkinRow& row : kSkins) {
        SCOPED_TRACE(row.image);
        names.insert(row.image);
        const QImage image = LoadPng(row.image);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), row.width);
        EXPECT_EQ(image.height(), row.height);
        // The strip must split into whole frames: skin_btn_btnbkg has 1172 pixels for 4 states,
        // 293 each. A remainder would shift the later frames.
        EXPECT_EQ(image.width() % row.states, 0);
        // Every picture carries alpha except the QR code, which is opaque RGB.
        EXPECT_EQ(image.hasAlphaChannel(), std::string(row.image) != "IDB_PNG_QRCODE");
    }
    for (int size : kMaskSizes)
        names.insert(MaskName(size));
    // 33 skin pictures and 6 masks. The set counts a picture once even if two skins were to share
    // it.
    EXPECT_EQ(names.size(), 39u);
}

TEST(UiImagesTest, ButtonFramesDifferFromEachOther) {
    for (const SkinRow& row : kSkins) {
        if (row.states < 2)
            continue;
        SCOPED_TRACE(row.name);
        // One common pixel format, so that the frames are compared by colour and alpha.
        const QImage image = LoadPng(row.image).convertToFormat(QImage::Format_ARGB32);
        const int w = row.width / row.states;
        // Starting b after a compares each pair once and never a frame with itself; four states
        // give six comparisons.
        for (int a = 0; a < row.states; ++a)
            for (int b = a + 1; b < row.states; ++b)
                EXPECT_NE(image.copy(a * w, 0, w, row.height), image.copy(b * w, 0, w, row.height))
                    << "frames " << a << " and " << b;
    }
}

TEST(UiImagesTest, MasksAreRoundAlphaMasks) {
    for (int size : kMaskSizes) {
        SCOPED_TRACE(size);
        const QImage mask = LoadPng(MaskName(size)).convertToFormat(QImage::Format_ARGB32);
        // Fatal, because the samples below use coordinates derived from size. A mask that did not
        // load has size 0 by 0 and stops here too.
        ASSERT_EQ(mask.size(), QSize(size, size));
        // Opposite corners must be clear and the centre opaque. For the 20 pixel mask the samples
        // are (0,0), (19,19), (10,10) and, on the top edge, (10,0).
        EXPECT_EQ(qAlpha(mask.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(mask.pixel(size - 1, size - 1)), 0);
        EXPECT_EQ(qAlpha(mask.pixel(size / 2, size / 2)), 255);
        EXPECT_EQ(qAlpha(mask.pixel(size / 2, 0)), 255);  // the circle touches the edge
        // Any channel serves as the mask: blue (the avatar's) follows alpha.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(qBlue(mask.pixel(x, y)), qAlpha(mask.pixel(x, y))) << x << "," << y;
    }
}

TEST(UiImagesTest, TransparentSkinIsFullyTransparent) {
    // That the picture loads and measures 100 by 100 is settled by its row in kSkins; here only
    // alpha counts, whatever colour is stored beneath it.
    const QImage image = LoadPng("IDB_PNG_ALPHA").convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

TEST(UiResourcesTest, IconHoldsTheSmallAndLargeSizes) {
    const std::string bytes = ReadResource("ICON", "ICON_LOGO");
    ASSERT_FALSE(bytes.empty());
    // QBuffer works on this array through a pointer and does not copy it, so the array has to
    // outlive both the buffer and the reader.
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::set<int> sizes;
    // An icon file holds several images, and each has to be selected before it is read. Widths go
    // into a set, so further sizes or a second image of the same size do no harm.
    for (int i = 0; i < reader.imageCount(); ++i) {
        reader.jumpToImage(i);
        const QImage image = reader.read();
        if (!image.isNull())
            sizes.insert(image.width());
    }
    EXPECT_TRUE(sizes.count(16));
    EXPECT_TRUE(sizes.count(32));
}

TEST(UiResourcesTest, MenuTemplateRoot) {
    const std::string bytes = ReadResource("SMENU", "menu_template");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size()));
    const pugi::xml_node root = doc.child("menuRoot");
    ASSERT_TRUE(root);
    const std::map<std::string, std::string> expected{
        {"frameSkin", "skin_menu_bkg"}, {"sepSkin", "skin_menu_sep"},   {"arrowSkin", "skin_menu_triangle"},
        {"iconSkin", "skin_state"},     {"itemSkin", "skin_menu_itembkg"}, {"margin", "8,9,8,17"},
        {"iconSize", "10,10"},          {"itemHeight", "30"},           {"iconBarWidth", "30"},
        {"minWidth", "150"},            {"maxWidth", "400"},            {"trCtx", "MenuCtx"},
        {"colorText", "#DADEE0"}};  // light text on the dark frame
    // Checks only the attributes listed; others on the root are allowed. A missing attribute reads
    // as empty text and fails, since no expected value is empty.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(std::string(root.attribute(name.c_str()).value()), value) << name;
    EXPECT_FALSE(root.first_child());  // items are added by code
}

TEST(NamedIdTableTest, EveryEntryUniqueWithBothRangesContiguous) {
    // 78, the support panel's QR code and thank-you line that the settings fill,
    // the caption's 设置 and 我的补丁, and the download window's packages in flight.
    ASSERT_EQ(kzui::NamedIdCount(), 93u);
    const soui::NamedIdEntry* table = kzui::NamedIdTable();
    // The marker takes the first slot and the base id 65535, so an entry's id is 65535 plus its
    // position in the table: ect_front with 65582 sits at position 47.
    EXPECT_STREQ(table[0].name, "_name_start");
    EXPECT_EQ(table[0].id, 65535);
    soui::SNamedID ids;
    ids.Init(table, kzui::NamedIdCount());
    // Init builds a lookup by name, and the count equals the table's length only if no two entries
    // fall together.
    EXPECT_EQ(ids.Count(), 93u);  // names are unique
    for (size_t i = 1; i < kzui::NamedIdCount(); ++i)
        EXPECT_EQ(table[i].id, 65535 + static_cast<int>(i)) << table[i].name;
    // Runs from tag_pagea to tag_pagep. The ids must follow the letters without a gap so that a
    // page number can be computed by subtracting kIdTagFirst.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ids.IdOf(std::string("tag_page") + char('a' + i)), kzui::kIdTagFirst + i);
    EXPECT_EQ(kzui::kIdTagLast, 65563);
    // The order matters: the two ect_ entries sit between the page buttons, so btn_page3 is at
    // offset 3 and not 2. A name inserted earlier in the table moves every later id, and the range
    // constants have to move with it.
    const char* bar[] = {"btn_page1", "btn_page2", "ect_front", "btn_page3", "btn_page4",
                         "btn_page5", "btn_page6", "ect_back",  "btn_page7"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ids.IdOf(bar[i]), kzui::kIdPageFirst + i) << bar[i];
    // Fixed numbers tie the range down: ect_front at offset 2 puts kIdPageFirst at 65580, and nine
    // entries from there end at 65588.
    EXPECT_EQ(ids.IdOf("ect_front"), 65582);
    EXPECT_EQ(ids.IdOf("ect_back"), 65587);
    EXPECT_EQ(kzui::kIdPageLast, 65588);
}

}  // namespace
