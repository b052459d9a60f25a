// The layouts built by the toolkit itself: every control the code looks up is
// found with its class, the item templates of the tile and list views build
// into items, and the main window opens as the code expects it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <pugixml.hpp>

#include "UiTestApp.h"
#include "toolkit/core/SAdapterBase.h"
#include "toolkit/qt/CKzRadioBox.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SComboView.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SImageButton.h"
#include "toolkit/qt/SImageMaskWnd.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/KzNamedIds.h"

namespace {

// Builds real host windows from the layouts and checks what comes out: control classes, ids, sizes
// and visibility, the items that the tile and list views make from their templates, the tray menu
// and the program icon. Open is the shared way in: the application must exist first, then the
// window is created, gets WM_INITDIALOG, is shown and has its pending events run, so a test looks
// at a window that is already initialised. It returns null when Create fails, so callers assert on
// the result before using it. SampleAdapter feeds the views, and ExpectClass does the lookups by
// name and class.
std::unique_ptr<soui::SHostWnd> Open(const std::string& layout) {
    uitest::EnsureUiApp();
    auto wnd = std::make_unique<soui::SHostWnd>("LAYOUT:" + layout);
    if (!wnd->Create())
        return nullptr;
    wnd->SendMessage(soui::WM_INITDIALOG);
    wnd->show();
    QCoreApplication::processEvents();
    return wnd;
}

// Fills every item from its template with sample texts; every third item
// shows the patch as selected.
class SampleAdapter : public soui::SAdapterBase {
public:
    explicit SampleAdapter(int count) : m_count(count) {}
    int getCount() override { return m_count; }
    void getView(int position, soui::SWindow* item, const pugi::xml_node& xmlTemplate) override {
        // A panel that already has children was filled before, so the template is built into it
        // once and later calls just refresh its controls. Without this test a reused panel would
        // get a second set of the same controls.
        if (item->GetChildWindows().empty())
            item->InitFromXml(xmlTemplate);
        // The lookups tolerate a missing control, so one adapter serves both the tile template and
        // the row template.
        if (auto* name = item->FindChildByName2<soui::SStatic>("text_modname"))
            name->SetWindowText(QStringLiteral("示例补丁 %1 号：一个相当长的名字").arg(position + 1));
        // Positions 0, 3 and 6 count as selected and show "btn_turnoff"; the others show
        // "btn_turnon". Both buttons are set on each call, so a panel reused for another position
        // keeps nothing from the earlier one.
        const bool on = position % 3 == 0;
        if (auto* w = item->FindChildByName("btn_turnoff"))
            w->SetVisible(on);
        if (auto* w = item->FindChildByName("btn_turnon"))
            w->SetVisible(!on);
    }

private:
    int m_count;
};

// Looks the control up as class T and fails if nothing comes back. EXPECT rather than ASSERT lets
// the loops below go on, so one run reports all the controls that fail, each with the class that
// was wanted.
template <class T>
void ExpectClass(soui::SHostWnd& wnd, const char* name) {
    EXPECT_NE(wnd.FindChildByName2<T>(name), nullptr) << name << " as " << T::GetClassName();
}

TEST(LayoutBuildTest, MainWindowControlsHaveTheirClassesAndIds) {
    auto wnd = Open("XML_MAINWND");
    ASSERT_TRUE(wnd);
    EXPECT_EQ(wnd->size(), QSize(1340, 826));
    for (const char* name : {"btn_close", "btn_max", "btn_restore", "btn_min", "left_search", "right_search"})
        ExpectClass<soui::SImageButton>(*wnd, name);
    for (const char* name : {"kz_name", "kz_note", "ect_front", "ect_back"})
        ExpectClass<soui::SStatic>(*wnd, name);
    for (const char* name : {"join_qqgroup", "btn_downloadfile", "btn_clear", "mod_btn_start", "mod_btn_help",
                             "mod_btn_state"})
        ExpectClass<soui::SButton>(*wnd, name);
    for (const char* name :
         {"cbx_first", "cbx_second", "cbx_third", "cbx_right_first", "cbx_right_second", "cbx_right_third"})
        ExpectClass<soui::SComboView>(*wnd, name);
    ExpectClass<soui::SEdit>(*wnd, "edit_search");
    ExpectClass<soui::SEdit>(*wnd, "edit_search2");
    ExpectClass<soui::SImageMaskWnd>(*wnd, "kz_face");
    ExpectClass<soui::STileView>(*wnd, "mod_titleview");
    ExpectClass<soui::SListView>(*wnd, "lv_selected");
    // The letters run from 'a' to 'p', so i = 2 gives "tag_pagec", whose id must be kIdTagFirst +
    // 2. The ids must be consecutive and in letter order. The first tag alone starts checked.
    for (int i = 0; i < 16; ++i) {
        const std::string name = std::string("tag_page") + char('a' + i);
        auto* tag = wnd->FindChildByName2<soui::CKzRadioBox>(name);
        // Fatal, unlike the checks after it, because the pointer is dereferenced right away.
        ASSERT_NE(tag, nullptr) << name;
        EXPECT_EQ(tag->GetID(), kzui::kIdTagFirst + i) << name;
        EXPECT_EQ(tag->IsChecked(), i == 0) << name;
    }
    for (int i = 1; i <= 7; ++i) {
        auto* page = wnd->FindChildByName2<soui::CKzRadioBox>("btn_page" + std::to_string(i));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->IsChecked(), i == 1);
        // The page buttons are held to a range of ids, not to one exact id per button as the tags
        // are.
        EXPECT_GE(page->GetID(), kzui::kIdPageFirst);
        EXPECT_LE(page->GetID(), kzui::kIdPageLast);
    }
    // Hidden when the window opens: the combo views, the clear button, the
    // right-hand search, the avatar area and the restore button.
    for (const char* name : {"cbx_first", "cbx_second", "cbx_third", "cbx_right_first", "cbx_right_second",
                             "cbx_right_third", "btn_clear", "edit_search2", "right_search", "kz_face", "kz_name",
                             "kz_note", "btn_restore", "ect_front", "ect_back"}) {
        soui::SWindow* w = wnd->FindChildByName(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->IsVisible()) << name;
    }
    // The maximise and restore buttons share one place.
    EXPECT_EQ(wnd->FindChildByName("btn_max")->geometry(), wnd->FindChildByName("btn_restore")->geometry());
    // The gap marks take the places of the second and sixth page buttons.
    EXPECT_EQ(wnd->FindChildByName("ect_front")->geometry(), wnd->FindChildByName("btn_page2")->geometry());
    EXPECT_EQ(wnd->FindChildByName("ect_back")->geometry(), wnd->FindChildByName("btn_page6")->geometry());
}

TEST(LayoutBuildTest, TileAndRowTemplatesBuildIntoItems) {
    auto wnd = Open("XML_MAINWND");
    ASSERT_TRUE(wnd);
    auto* tiles = wnd->FindChildByName2<soui::STileView>("mod_titleview");
    auto* rows = wnd->FindChildByName2<soui::SListView>("lv_selected");
    ASSERT_TRUE(tiles && rows);
    // The adapter is counted by reference. Release gives up the test's own reference and must come
    // after SetAdapter, since from then on the view is what keeps the adapter alive.
    auto* tileAdapter = new SampleAdapter(8);
    tiles->SetAdapter(tileAdapter);
    tileAdapter->Release();
    auto* rowAdapter = new SampleAdapter(5);
    rows->SetAdapter(rowAdapter);
    rowAdapter->Release();
    // Gives the views a chance to handle what SetAdapter left pending before columns and panels
    // are asked for.
    QCoreApplication::processEvents();
    // With four columns the eight sample tiles make two full rows.
    EXPECT_EQ(tiles->Columns(tiles->width()), 4);

    soui::SWindow* tile = tiles->GetItemPanel(0);
    ASSERT_NE(tile, nullptr);
    for (const char* name : {"tilewnd_main", "tool_first", "tool_mod"})
        EXPECT_NE(tile->FindChildByName(name), nullptr) << name;
    EXPECT_NE(tile->FindChildByName2<soui::SImageWnd>("mod_pic"), nullptr);
    EXPECT_NE(tile->FindChildByName2<soui::SImageWnd>("mod_pic_first"), nullptr);
    for (const char* name : {"text_modname", "text_count", "text_score", "text_size"})
        EXPECT_NE(tile->FindChildByName2<soui::SStatic>(name), nullptr) << name;
    for (const char* name : {"btn_turnoff", "btn_turnon"})
        EXPECT_NE(tile->FindChildByName2<soui::SImageButton>(name), nullptr) << name;

    soui::SWindow* row = rows->GetItemPanel(0);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->FindChildByName("listview_wnd"), nullptr);
    EXPECT_NE(row->FindChildByName2<soui::SImageWnd>("mod_pic"), nullptr);
    for (const char* name : {"text_modname", "text_count", "text_score", "text_size"})
        EXPECT_NE(row->FindChildByName2<soui::SStatic>(name), nullptr) << name;
    EXPECT_NE(row->FindChildByName2<soui::SImageButton>("btn_turnoff"), nullptr);
    uitest::SaveShot(wnd.get(), "main_with_items");
}

// Item windows are built from the template after the view has shown them;
// their controls must still follow the template's visibility.
TEST(LayoutBuildTest, TemplateItemsShowWhatTheTemplateShows) {
    auto wnd = Open("XML_MAINWND");
    ASSERT_TRUE(wnd);
    auto* tiles = wnd->FindChildByName2<soui::STileView>("mod_titleview");
    ASSERT_TRUE(tiles);
    auto* adapter = new SampleAdapter(2);
    tiles->SetAdapter(adapter);
    adapter->Release();
    QCoreApplication::processEvents();
    soui::SWindow* tile = tiles->GetItemPanel(0);
    ASSERT_NE(tile, nullptr);
    // The three controls expected to be visible are asked with the argument true, unlike the
    // hidden one at the end.
    EXPECT_TRUE(tile->FindChildByName("tool_mod")->IsVisible(true));
    EXPECT_TRUE(tile->FindChildByName("text_modname")->IsVisible(true));
    EXPECT_TRUE(tile->FindChildByName("btn_turnoff")->IsVisible(true));  // item 0 shows as selected
    // SampleAdapter never touches "tool_first", so its hidden state can come from the template
    // alone. "btn_turnoff" is the opposite case: the adapter switches it on for item 0.
    EXPECT_FALSE(tile->FindChildByName("tool_first")->IsVisible());
}

TEST(LayoutBuildTest, SmallWindowsBuildWithTheirControls) {
    auto download = Open("XML_DOWNLOADWND");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->size(), QSize(370, 200));
    ExpectClass<soui::SStatic>(*download, "title_download");
    ExpectClass<soui::SStatic>(*download, "text_progress");
    ExpectClass<soui::SProgress>(*download, "prog_download");
    ExpectClass<soui::SButton>(*download, "btn_cancel");
    ExpectClass<soui::SImageButton>(*download, "btn_download_close");
    soui::SWindow* cancel = download->FindChildByName("btn_cancel");
    // A widget's geometry is relative to its parent, so the corner is mapped to the window first.
    // The layout position is "|-70,-45,@140,@30" in a window of 370 by 200: half the width less 70
    // is 115, the height less 45 is 155, and the size is 140 by 30.
    EXPECT_EQ(QRect(cancel->mapTo(download.get(), QPoint(0, 0)), cancel->size()), QRect(115, 155, 140, 30));

    auto message = Open("XML_DLG_MESSAGEDLG");
    ASSERT_TRUE(message);
    ExpectClass<soui::SStatic>(*message, "wnd_title");
    ExpectClass<soui::SStatic>(*message, "text_warning");
    ExpectClass<soui::SButton>(*message, "btn_sure");
    ExpectClass<soui::SButton>(*message, "btn_cancel");
    ExpectClass<soui::SImageButton>(*message, "btn_close");

    auto toast = Open("XML_DLG_WARNNING");
    ASSERT_TRUE(toast);
    ExpectClass<soui::SStatic>(*toast, "text_login_tip");
    uitest::SaveShot(toast.get(), "layout_toast");
}

}  // namespace

#include "toolkit/qt/SMenuEx.h"

namespace {

// The tray menu as Part of start-up builds it: the template plus two items.
TEST(LayoutBuildTest, MenuTemplateBuildsTheTrayMenu) {
    // The root node is a handle into the document, so doc has to stay alive until LoadMenu has
    // read the items appended here.
    soui::SApplication& app = uitest::EnsureUiApp();
    pugi::xml_document doc;
    ASSERT_TRUE(app.LoadXmlDocment(doc, "SMENU:menu_template"));
    pugi::xml_node root = doc.child("menuRoot");
    ASSERT_TRUE(root);
    const std::pair<int, const char*> entries[] = {{101, "打开ZARez"}, {102, "退出"}};
    for (const auto& [id, text] : entries) {
        pugi::xml_node item = root.append_child("menuItem");
        item.append_attribute("colorTextDisable") = "#c0c0c0";
        item.append_attribute("id") = id;
        item.append_attribute("enable") = 1;
        item.append_attribute("check") = 0;
        item.append_attribute("font") = "size:12";
        item.text() = text;
    }
    soui::SMenuEx menu;
    ASSERT_TRUE(menu.LoadMenu(root));
    // Two items were appended and two are expected, so the template must bring none of its own.
    ASSERT_EQ(menu.Items().size(), 2u);
    EXPECT_EQ(menu.ItemRect(0).height(), 30);
    menu.adjustSize();
    menu.show();
    QCoreApplication::processEvents();
    // A range, not one width, because the width follows the captions and so the installed fonts.
    EXPECT_GE(menu.width(), 150);
    EXPECT_LE(menu.width(), 400);
    QTest::mouseMove(&menu, menu.ItemRect(0).center());  // the item under the mouse gets the item skin
    QCoreApplication::processEvents();
    uitest::SaveShot(&menu, "tray_menu");
}

}  // namespace

namespace {

// Loads the icon by a name that ends in the wanted size and asks for a pixmap of that size. QIcon
// may return a smaller pixmap than asked for but does not scale one up, so equal sizes show that
// the icon really holds a picture that large.
TEST(LayoutBuildTest, ProgramIconLoadsAtWindowAndTraySizes) {
    soui::SApplication& app = uitest::EnsureUiApp();
    for (const char* name : {"ICON_LOGO:32", "ICON_LOGO:16"}) {
        const QIcon icon = app.LoadIcon(name);
        ASSERT_FALSE(icon.isNull()) << name;
        const int size = std::string(name).ends_with("32") ? 32 : 16;
        EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size)) << name;
    }
}

}  // namespace
