// Every layout carries the controls the code looks up, with the right class,
// and the sizes, positions, texts and visibility the windows rely on.
#include <gtest/gtest.h>

#include <set>

#include "UiResourceFixture.h"
#include "ui/KzNamedIds.h"

namespace {

using uitest::FindNamed;
using uitest::LoadLayout;

// Checks the layouts as plain XML, without opening a window: each document is parsed and its nodes
// are compared with tables of expected values. LoadLayout fills a document from a layout name,
// FindNamed picks the node of a control, and the tests compare its tag, text or attributes as
// written in the file. The first and last tests walk through this list of layouts; the others take
// the layout from their own rows or name it directly. A control that is renamed has to change in
// the layout and in the named id table together, or the last test fails.
const char* const kLayouts[] = {"XML_MAINWND",       "XML_DOWNLOADWND",   "XML_DLG_MESSAGEDLG",
                                "XML_DLG_WARNNING",  "XML_DLG_WARNNING2", "XML_DLG_LOGIN"};

// One expected control. The layout is part of the key because names such as "btn_close" and
// "wnd_title" occur in more than one layout. The tag is the XML element name, not the C++ class,
// and visible speaks of the node's own attribute.
struct ControlRow {
    const char* layout;
    const char* name;
    const char* tag;
    bool visible;
    const char* text;  // nullptr: not checked
};

// The texts are those written in the layout, which the program may replace at run time; "mod名称"
// and "113次" in the tile template are examples. The names inside the item templates are listed
// like ordinary controls, since the templates are part of the same document as the main window.
const ControlRow kControls[] = {
    // Main window: title bar.
    {"XML_MAINWND", "top_tools", "caption", true, nullptr},
    {"XML_MAINWND", "kz_face", "imageMask", false, nullptr},
    {"XML_MAINWND", "kz_name", "text", false, nullptr},
    {"XML_MAINWND", "kz_note", "text", false, nullptr},
    {"XML_MAINWND", "btn_close", "imgbtn", true, nullptr},
    {"XML_MAINWND", "btn_max", "imgbtn", true, nullptr},
    {"XML_MAINWND", "btn_restore", "imgbtn", false, nullptr},
    {"XML_MAINWND", "btn_min", "imgbtn", true, nullptr},
    // Left area.
    {"XML_MAINWND", "bottom_left", "caption", true, nullptr},
    {"XML_MAINWND", "cbx_first", "comboview", false, nullptr},
    {"XML_MAINWND", "cbx_second", "comboview", false, nullptr},
    {"XML_MAINWND", "cbx_third", "comboview", false, nullptr},
    {"XML_MAINWND", "tag_page", "window", true, nullptr},
    {"XML_MAINWND", "tag_pagea", "radio2", true, "全部补丁"},
    {"XML_MAINWND", "tag_pageb", "radio2", true, "热门补丁"},
    {"XML_MAINWND", "tag_pagec", "radio2", true, "绅士最爱"},
    {"XML_MAINWND", "tag_paged", "radio2", true, "搞笑补丁"},
    {"XML_MAINWND", "tag_pagee", "radio2", true, "界面补丁"},
    {"XML_MAINWND", "tag_pagef", "radio2", true, "鬼剑士"},
    {"XML_MAINWND", "tag_pageg", "radio2", true, "神枪手"},
    {"XML_MAINWND", "tag_pageh", "radio2", true, "格斗家"},
    {"XML_MAINWND", "tag_pagei", "radio2", true, "魔法师"},
    {"XML_MAINWND", "tag_pagej", "radio2", true, "圣职者"},
    {"XML_MAINWND", "tag_pagek", "radio2", true, "暗夜使者"},
    {"XML_MAINWND", "tag_pagel", "radio2", true, "守护者"},
    {"XML_MAINWND", "tag_pagem", "radio2", true, "魔枪士"},
    {"XML_MAINWND", "tag_pagen", "radio2", true, "枪剑士"},
    {"XML_MAINWND", "tag_pageo", "radio2", true, "黑暗武士"},
    {"XML_MAINWND", "tag_pagep", "radio2", true, "缔造者"},
    {"XML_MAINWND", "edit_search", "edit", true, nullptr},
    {"XML_MAINWND", "left_search", "imgbtn", true, nullptr},
    {"XML_MAINWND", "mod_titleview", "tileview", true, nullptr},
    {"XML_MAINWND", "wnd_page", "window", true, nullptr},
    {"XML_MAINWND", "btn_page1", "radio2", true, "1"},
    {"XML_MAINWND", "btn_page2", "radio2", true, "2"},
    {"XML_MAINWND", "btn_page3", "radio2", true, "3"},
    {"XML_MAINWND", "btn_page4", "radio2", true, "4"},
    {"XML_MAINWND", "btn_page5", "radio2", true, "5"},
    {"XML_MAINWND", "btn_page6", "radio2", true, "6"},
    {"XML_MAINWND", "btn_page7", "radio2", true, "7"},
    {"XML_MAINWND", "ect_front", "text", false, "..."},
    {"XML_MAINWND", "ect_back", "text", false, "..."},
    // Tile template.
    {"XML_MAINWND", "tilewnd_main", "window", true, nullptr},
    {"XML_MAINWND", "tool_first", "window", false, nullptr},
    {"XML_MAINWND", "mod_pic_first", "img", true, nullptr},
    {"XML_MAINWND", "tool_mod", "window", true, nullptr},
    {"XML_MAINWND", "mod_pic", "img", true, nullptr},
    {"XML_MAINWND", "text_modname", "text", true, "mod名称"},
    {"XML_MAINWND", "btn_turnoff", "imgbtn", false, nullptr},
    {"XML_MAINWND", "btn_turnon", "imgbtn", true, nullptr},
    {"XML_MAINWND", "text_count", "text", true, "113次"},
    {"XML_MAINWND", "text_score", "text", true, "9.9分"},
    {"XML_MAINWND", "text_size", "text", true, "31.9M"},
    // Right area.
    {"XML_MAINWND", "bottom_right", "caption", true, nullptr},
    {"XML_MAINWND", "join_qqgroup", "button", true, nullptr},
    {"XML_MAINWND", "btn_downloadfile", "button", true, "我的历史下载"},
    {"XML_MAINWND", "btn_clear", "button", false, "一键还原"},
    {"XML_MAINWND", "edit_search2", "edit", false, nullptr},
    {"XML_MAINWND", "right_search", "imgbtn", false, nullptr},
    {"XML_MAINWND", "cbx_right_first", "comboview", false, nullptr},
    {"XML_MAINWND", "cbx_right_second", "comboview", false, nullptr},
    {"XML_MAINWND", "cbx_right_third", "comboview", false, nullptr},
    {"XML_MAINWND", "lv_selected", "listview", true, nullptr},
    {"XML_MAINWND", "listview_wnd", "window", true, nullptr},
    {"XML_MAINWND", "mod_btn_start", "button", true, "下载NPK文件"},
    {"XML_MAINWND", "mod_btn_help", "button", true, "使用教程"},
    {"XML_MAINWND", "mod_btn_state", "button", true, "免责声明"},
    // Download window.
    {"XML_DOWNLOADWND", "title_download", "text", true, "正在为您下载安装，请耐心等待..."},
    {"XML_DOWNLOADWND", "btn_download_close", "imgbtn", true, nullptr},
    {"XML_DOWNLOADWND", "text_progress", "text", true, "插件下载中...47%(2/7)"},
    {"XML_DOWNLOADWND", "prog_download", "progress", true, nullptr},
    {"XML_DOWNLOADWND", "btn_cancel", "button", true, "取消下载"},
    // Message dialog and toasts.
    {"XML_DLG_MESSAGEDLG", "btn_close", "imgbtn", true, nullptr},
    {"XML_DLG_MESSAGEDLG", "wnd_title", "text", true, "插件冲突提示"},
    {"XML_DLG_MESSAGEDLG", "text_warning", "text", true, "提示信息"},
    {"XML_DLG_MESSAGEDLG", "btn_cancel", "button", true, "取消应用此插件"},
    {"XML_DLG_MESSAGEDLG", "btn_sure", "button", true, "删除冲突插件"},
    {"XML_DLG_WARNNING", "text_login_tip", "text", true, "账号密码格式错误！"},
    {"XML_DLG_WARNNING2", "wnd_title", "text", true, "插件冲突提示"},
    {"XML_DLG_WARNNING2", "text_warning", "text", true, nullptr},
    {"XML_DLG_WARNNING2", "btn_cancel", "button", true, "重新筛选冲突插件"},
    {"XML_DLG_LOGIN", "wke_login", "wkeWebkit", true, nullptr},
};

// A node without the attribute counts as shown, because pugixml returns an empty string for a
// missing one. "0" and "false" hide it, and the comparison is exact, so "False" would count as
// shown. Parents are not looked at: a control inside a hidden window still counts as shown here.
bool IsShown(const pugi::xml_node& node) {
    const std::string visible = node.attribute("visible").value();
    return visible != "0" && visible != "false";
}

TEST(LayoutTest, EveryLayoutParsesWithAHostRoot) {
    for (const char* name : kLayouts) {
        pugi::xml_document doc;
        ASSERT_TRUE(LoadLayout(doc, name)) << name;
        // A missing element gives an empty node in pugixml, and asking that for a child or
        // attribute is allowed, so a layout without SOUI fails these checks instead of crashing.
        EXPECT_TRUE(doc.child("SOUI").child("root")) << name;
        // The reference itself is compared, not the title it stands for, since nothing resolves
        // strings when the XML is read directly. A title typed straight into a layout would fail.
        EXPECT_STREQ(doc.child("SOUI").attribute("title").value(), "@string/title") << name;
    }
}

TEST(LayoutTest, EveryControlTheCodeUsesHasItsClassTextAndVisibility) {
    // The document is loaded anew for each row, so rows do not depend on one another or on their
    // order.
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(std::string(row.layout) + "/" + row.name);
        pugi::xml_document doc;
        ASSERT_TRUE(LoadLayout(doc, row.layout));
        const pugi::xml_node node = FindNamed(doc, row.name);
        // Ends the test at the first control that is not found; the trace names its layout and
        // control. Wrong tags, texts or visibility are reported without stopping, so one run can
        // show several of them.
        ASSERT_TRUE(node);
        EXPECT_STREQ(node.name(), row.tag);
        EXPECT_EQ(IsShown(node), row.visible);
        // The test for null is needed: a node without text gives an empty string, which
        // EXPECT_STREQ does not take as equal to a null pointer, so rows that leave the text open
        // would fail.
        if (row.text) {
            EXPECT_STREQ(node.text().get(), row.text);
        }
    }
}

// Reads the attributes of the SOUI element, which describe the window itself. Main window width
// and height, 1340 and 826, are the size that the build test expects of the opened window, so a
// new size has to be entered in both places.
TEST(LayoutTest, HostWindowsHaveTheirSizesAndStyles) {
    struct Row {
        const char* layout;
        const char* attr;
        const char* value;
    } rows[] = {
        {"XML_MAINWND", "name", "mainWindow"},
        {"XML_MAINWND", "width", "1340"},
        {"XML_MAINWND", "height", "826"},
        {"XML_MAINWND", "resizable", "0"},
        {"XML_MAINWND", "bigIcon", "ICON_LOGO:32"},
        {"XML_MAINWND", "smallIcon", "ICON_LOGO:16"},
        {"XML_MAINWND", "margin", "0,0,0,0"},
        {"XML_DOWNLOADWND", "width", "370"},
        {"XML_DOWNLOADWND", "height", "200"},
        {"XML_DOWNLOADWND", "minsize", "370,200"},
        {"XML_DOWNLOADWND", "resizable", "0"},
        {"XML_DOWNLOADWND", "toolWindow", "1"},
        {"XML_DOWNLOADWND", "translucent", "1"},
        {"XML_DOWNLOADWND", "alpha", "255"},
        {"XML_DLG_MESSAGEDLG", "width", "340"},
        {"XML_DLG_MESSAGEDLG", "height", "200"},
        {"XML_DLG_MESSAGEDLG", "toolWindow", "1"},
        {"XML_DLG_WARNNING", "width", "240"},
        {"XML_DLG_WARNNING", "height", "45"},
        {"XML_DLG_WARNNING", "toolWindow", "1"},
        {"XML_DLG_LOGIN", "width", "360"},
        {"XML_DLG_LOGIN", "height", "470"},
    };
    for (const Row& row : rows) {
        pugi::xml_document doc;
        ASSERT_TRUE(LoadLayout(doc, row.layout));
        // Values are compared as text, not as numbers, so "0, 0, 0, 0" would not match "0,0,0,0".
        // A missing attribute reads as an empty string and fails too, as no row expects an empty
        // value.
        EXPECT_STREQ(doc.child("SOUI").attribute(row.attr).value(), row.value) << row.layout << " " << row.attr;
    }
}

// Pins down single attributes of named controls. Positions are kept in the layout's own notation,
// and other tests check what they come to: "|-110,-40,@100,@30" puts the cancel button of the 340
// wide message dialog at 170 - 110 = 60, 40 above the bottom edge, 100 by 30 in size.
TEST(LayoutTest, PositionsAndLooksTheSpecifiedControlsKeep) {
    struct Row {
        const char* layout;
        const char* name;
        const char* attr;
        const char* value;
    } rows[] = {
        {"XML_MAINWND", "top_tools", "pos", "0,0,-0,@62"},
        {"XML_MAINWND", "bottom_left", "pos", "0,[0,-336,-0"},
        {"XML_MAINWND", "bottom_left", "colorBkgnd", "#0F0F0F"},
        {"XML_MAINWND", "bottom_right", "pos", "[1,{0,-0,-0"},
        {"XML_MAINWND", "tag_page", "pos", "30,25,-214,106"},
        {"XML_MAINWND", "tag_pagea", "checked", "1"},
        {"XML_MAINWND", "tag_pagea", "skin", "skin_btn_hero"},
        {"XML_MAINWND", "tag_pagea", "class", "btn_page"},
        {"XML_MAINWND", "edit_search", "pos", "-213,26,@183,@28"},
        {"XML_MAINWND", "edit_search", "cueText", "请输入关键词"},
        {"XML_MAINWND", "kz_face", "mask", "PNG:IDB_PNG_40PMASK.b"},
        {"XML_MAINWND", "kz_face", "skin", "skin_40male"},
        {"XML_MAINWND", "mod_titleview", "pos", "24,[10,-20,@486"},
        {"XML_MAINWND", "mod_titleview", "sbSkin", "skin_vscroll"},
        {"XML_MAINWND", "wnd_page", "pos", "365,-97,-361,-63"},
        {"XML_MAINWND", "btn_page1", "checked", "1"},
        {"XML_MAINWND", "btn_page1", "skin", "skin_btn_page"},
        {"XML_MAINWND", "lv_selected", "pos", "20,144,-10,-144"},
        {"XML_MAINWND", "mod_btn_start", "pos", "22,-124,@293,@56"},
        {"XML_MAINWND", "mod_btn_start", "skin", "skin_btn_btnbkg"},
        {"XML_MAINWND", "join_qqgroup", "tip", "一键加群"},
        {"XML_MAINWND", "join_qqgroup", "colorText", "#0DA1EC"},
        {"XML_MAINWND", "tool_mod", "tip", "mod名称"},
        {"XML_DOWNLOADWND", "title_download", "pos", "10,10,@320,@24"},
        {"XML_DOWNLOADWND", "prog_download", "max", "100"},
        {"XML_DOWNLOADWND", "prog_download", "showPercent", "0"},
        {"XML_DOWNLOADWND", "prog_download", "bkgndSkin", "skin_prog_bkg"},
        {"XML_DOWNLOADWND", "prog_download", "posSkin", "skin_prog_cok"},
        {"XML_DOWNLOADWND", "btn_cancel", "pos", "|-70,-45,@140,@30"},
        {"XML_DLG_MESSAGEDLG", "text_warning", "pos", "20,[10,-20,-50"},
        {"XML_DLG_MESSAGEDLG", "wnd_title", "colorText", "#F8A80D"},
        {"XML_DLG_MESSAGEDLG", "btn_cancel", "pos", "|-110,-40,@100,@30"},
        {"XML_DLG_MESSAGEDLG", "btn_sure", "pos", "|10,-40,@100,@30"},
        {"XML_DLG_MESSAGEDLG", "btn_close", "pos", "-33,5"},
        {"XML_DLG_WARNNING", "text_login_tip", "pos", "80,0,-0,-0"},
        {"XML_DLG_WARNNING2", "text_warning", "align", "left"},
    };
    for (const Row& row : rows) {
        pugi::xml_document doc;
        ASSERT_TRUE(LoadLayout(doc, row.layout));
        // Found by name within the row's layout, so "btn_cancel" in the download window and in the
        // message dialog are separate entries with positions of their own.
        const pugi::xml_node node = FindNamed(doc, row.name);
        ASSERT_TRUE(node) << row.name;
        EXPECT_STREQ(node.attribute(row.attr).value(), row.value) << row.name << " " << row.attr;
    }
}

TEST(LayoutTest, SingleButtonVariantHasNoCloseOrConfirm) {
    pugi::xml_document doc;
    // The load has to be asserted here: an empty document has no such controls either, and both
    // checks below would then pass without having looked at anything.
    ASSERT_TRUE(LoadLayout(doc, "XML_DLG_WARNNING2"));
    EXPECT_FALSE(FindNamed(doc, "btn_close"));
    EXPECT_FALSE(FindNamed(doc, "btn_sure"));
}

TEST(LayoutTest, NamedIdTableCoversExactlyTheNamedControls) {
    // Sets, because a name may occur in several layouts or in several item templates and has to
    // count once. "btn_cancel", for instance, is in three of the layouts but needs a single entry
    // in the table.
    std::set<std::string> inLayouts;
    for (const char* layout : kLayouts) {
        pugi::xml_document doc;
        ASSERT_TRUE(LoadLayout(doc, layout));
        // The host element's own name names the window, not a control.
        doc.child("SOUI").child("root").find_node([&](const pugi::xml_node& n) {
            // A node without a name gives an empty string, whose first character is the
            // terminator, so it is skipped.
            if (*n.attribute("name").value())
                inLayouts.insert(n.attribute("name").value());
            // find_node stops at the first node for which the predicate returns true. Returning
            // false for each one turns the search into a walk over all the descendants of root,
            // item templates included.
            return false;
        });
    }
    std::set<std::string> inTable;
    // Starts at 1, so entry 0 of the table takes no part in the comparison.
    for (size_t i = 1; i < kzui::NamedIdCount(); ++i)
        inTable.insert(kzui::NamedIdTable()[i].name);
    // Equality works in both directions: a control added to a layout without a table entry fails,
    // and so does an entry whose control is gone from the layouts.
    EXPECT_EQ(inLayouts, inTable);
}

}  // namespace
