// The main window opens from the catalogue: first page, icons, page bar, combo
// views, hidden controls, and an empty catalogue.
#include "MainWndFixture.h"
#include "toolkit/qt/SComboView.h"
#include "toolkit/qt/SImageWnd.h"

namespace mainwndtest {
namespace {

TEST_F(MainWndTest, OpensWithTheFirstPageOfTheCatalogueAndItsIcons) {
    OpenMainWindow();
    CAppData& app = CAppData::GetInstance();
    EXPECT_EQ(m_dlg->GetWindowText(), "KZDNFBox");
    EXPECT_EQ(m_dlg->size(), QSize(1340, 826));
    EXPECT_EQ(app.m_mapTileTools.size(), s_service->catalogue().tools.size());
    EXPECT_EQ(app.m_nGameId, 1);
    EXPECT_TRUE(app.m_strTagFilter.empty());
    EXPECT_TRUE(app.m_strSearchText.empty());

    // Page 1 of all tools, eight tiles, filled from the records.
    std::vector<int32_t> expected;
    for (size_t i = 0; i < 8; ++i) expected.push_back(s_service->catalogue().tools[i].toolInfoId);
    ASSERT_EQ(TileIds(), expected);
    soui::SItemPanel* tile = TilePanel(0);
    ASSERT_NE(tile, nullptr);
    const ToolInfo& first = app.m_mapTileTools.at(expected[0]);
    EXPECT_EQ(tile->FindChildByName("text_modname")->GetWindowText().toStdString(), first.toolName);
    EXPECT_EQ(tile->FindChildByName("tool_mod")->GetToolTipText().toStdString(), first.toolName);
    EXPECT_EQ(tile->FindChildByName("text_count")->GetWindowText(), QString::number(first.count) + "次");
    EXPECT_TRUE(tile->FindChildByName("text_score")->GetWindowText().endsWith("分"));
    EXPECT_TRUE(tile->FindChildByName("btn_turnon")->isVisible());
    EXPECT_FALSE(tile->FindChildByName("btn_turnoff")->isVisible());
    EXPECT_FALSE(tile->FindChildByName("tool_first")->isVisible());

    // The icons arrive through the worker and show on the tiles.
    ASSERT_TRUE(WaitFor([&] {
        for (int32_t id : expected)
            if (!app.m_mapToolIcons.count(id)) return false;
        return true;
    }));
    for (int i = 0; i < 8; ++i) {
        auto* pic = dynamic_cast<soui::SImageWnd*>(TilePanel(i)->FindChildByName("mod_pic"));
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->GetImage(), app.m_mapToolIcons.Find(expected[static_cast<size_t>(i)])) << "tile " << i;
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(app.m_strIconDir) / first.iconFileName));

    // 66 tools make 9 pages: 1 2 3 4 5 … 9, page 1 checked.
    EXPECT_EQ(m_dlg->TotalPages(), 9);
    EXPECT_EQ(Find("btn_page7")->GetWindowText(), "9");
    EXPECT_FALSE(Find("btn_page6")->isVisible());
    EXPECT_TRUE(Find("ect_back")->isVisible());
    EXPECT_FALSE(Find("ect_front")->isVisible());
    EXPECT_TRUE(Find("btn_page1")->IsChecked());
    EXPECT_EQ(Find("wnd_page")->width(), 278);

    // Hidden by the layout, and kept so.
    for (const char* name : {"cbx_first", "cbx_second", "cbx_right_first", "cbx_right_second", "btn_clear",
                             "edit_search2", "kz_face", "btn_restore"})
        EXPECT_FALSE(Find(name)->isVisible()) << name;
    // The combo views hold "全部" and a tag set, item 0 chosen.
    auto* categories = Find<soui::SComboView>("cbx_first");
    auto* heroes = Find<soui::SComboView>("cbx_right_second");
    ASSERT_TRUE(categories && heroes);
    EXPECT_EQ(categories->GetListView()->GetAdapter()->getCount(), 1 + int(app.m_setCategoryTags.size()));
    EXPECT_EQ(heroes->GetListView()->GetAdapter()->getCount(), 1 + int(app.m_setHeroTags.size()));
    EXPECT_EQ(categories->GetCurSel(), 0);
    EXPECT_EQ(categories->GetWindowText(), "全部");

    SaveScreenshot(m_dlg.get(), "mainwnd_first_page");
}

TEST_F(MainWndTest, AnEmptyCatalogueOpensAnEmptyWindowWithoutPages) {
    ASSERT_TRUE(s_service->SetFault("badjson@/front/toolInfo/list"));
    ASSERT_TRUE(s_service->SetFault("badjson@/front/toolInfo/listAll"));
    OpenMainWindow();
    EXPECT_TRUE(TileIds().empty());
    EXPECT_EQ(m_dlg->TotalPages(), 0);
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(Find("btn_page" + std::to_string(i))->isVisible()) << i;
    EXPECT_FALSE(Find("ect_back")->isVisible());
    EXPECT_TRUE(m_dlg->isVisible());
}

// The start-up requests, their bytes and their order: the requests after the
// game list carry the id read from its answer (the store starts from 0), and
// a cafe machine asks for the game folder between the game list and the tags.
TEST_F(MainWndTest, StartUpSendsItsRequestsInOrderWithTheGameIdOfTheAnswer) {
    struct Case {
        const char* name;
        const char* fault;  // empty: none
        bool cafe;
        const char* gameId;
    };
    const Case cases[] = {
        {"plain machine", "", false, "1"},
        {"broken game list", "badjson@/front/gameInfo/list", false, "0"},
        {"cafe machine", "", true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAppData::GetInstance().Reset();
        if (*c.fault) {
            ASSERT_TRUE(s_service->SetFault(c.fault));
        }
        if (c.cafe) MakeCafeMachine();
        s_service->server().ClearCatalogueRequests();
        OpenMainWindow();
        std::vector<std::string> expected = {"/front/gameInfo/list ", "/front/tag/list type=1",
                                             "/front/tag/list type=2",
                                             std::string("/front/toolInfo/list gameId=") + c.gameId,
                                             std::string("/front/toolInfo/list gameId=") + c.gameId +
                                                 "&isPage=true&pageSize=8&page=1"};
        std::vector<std::string> sent = s_service->server().CatalogueRequests();
        if (c.cafe) {
            ASSERT_GE(sent.size(), 2u);
            EXPECT_EQ(sent[1].rfind("/queryGamePath.htm?", 0), 0u) << sent[1];
            sent.erase(sent.begin() + 1);
        }
        EXPECT_EQ(sent, expected);
        m_dlg.reset();
        s_service->ClearFaults();
        // The old machine goes first: it puts back what it changed.
        m_machine.reset();
        m_machine = std::make_unique<testsupport::FakeMachine>();
    }
}

TEST_F(MainWndTest, MaximiseAndRestoreSwapTheirButtons) {
    OpenMainWindow();
    Click("btn_max");
    ASSERT_TRUE(WaitFor([&] { return Find("btn_restore")->isVisible(); }, 3000));
    EXPECT_FALSE(Find("btn_max")->isVisible());
    Click("btn_restore");
    ASSERT_TRUE(WaitFor([&] { return Find("btn_max")->isVisible(); }, 3000));
    EXPECT_FALSE(Find("btn_restore")->isVisible());
}

TEST_F(MainWndTest, LinksOpenTheirSettingsAndTheOutputFolder) {
    platform::Settings withNumber = platform::Settings::Get();
    withNumber.group_number = "123456789";  // the join button shows only with a number
    platform::Settings::Set(withNumber);
    OpenMainWindow();
    const platform::Settings& settings = platform::Settings::Get();
    size_t reportsBefore = ReportCount();
    Click("join_qqgroup");
    Click("mod_btn_help");
    Click("btn_downloadfile");
    ASSERT_EQ(m_opened.size(), 3u);
    EXPECT_EQ(m_opened[0].second.toStdString(), settings.group_url);
    EXPECT_EQ(m_opened[1].second.toStdString(), settings.tutorial_url);
    EXPECT_EQ(m_opened[2].first, ShellTarget::Folder);
    EXPECT_EQ(m_opened[2].second.toStdU16String(), CAppData::GetInstance().m_strDnfModDir);
    auto rows = ReportsSince(reportsBefore);
    ASSERT_EQ(rows.size(), 1u);  // the group click; the other two report nothing
    EXPECT_EQ(rows[0].action, 8);
}

// The support panel shows what its settings fill and nothing in their place:
// no stand-in group number or thank-you line, no QR code without a link, and
// no panel at all without a group.
TEST_F(MainWndTest, SupportPanelHidesWhatItsSettingsLeaveUnset) {
    struct Row {
        const char* number;
        const char* thanks;
        bool withUrl;
    } rows[] = {{"", "", false}, {"", "", true}, {"123456789", "", false}, {"123456789", "感谢各位作者", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.number) + "|" + row.thanks + "|" + (row.withUrl ? "url" : "no url"));
        platform::Settings settings = s_service->Settings();
        settings.group_number = row.number;
        settings.thanks_text = row.thanks;
        if (!row.withUrl) settings.group_url.clear();
        platform::Settings::Set(settings);
        OpenMainWindow();
        const bool number = *row.number, thanks = *row.thanks;
        // The code is drawn where the build has libqrencode; never without a link.
        const bool code = Find("img_qrcode")->isVisible();
        if (!row.withUrl) {
            EXPECT_FALSE(code);
        }
        EXPECT_EQ(Find("text_thanks")->isVisible(), thanks);
        if (thanks) {
            EXPECT_EQ(Find("text_thanks")->GetWindowText().toStdString(), row.thanks);
        }
        EXPECT_EQ(Find("wnd_support")->isVisible(), number || code);
        for (const char* name : {"join_qqgroup", "text_group_label", "text_group_hint"})
            EXPECT_EQ(Find(name)->isVisible(), number) << name;
        if (number) {
            EXPECT_EQ(Find("join_qqgroup")->GetWindowText().toStdString(), row.number);
        }
        EXPECT_EQ(Find("text_qrcode")->isVisible(), code);
        SaveScreenshot(m_dlg.get(), QString("mainwnd_support_%1%2").arg(number).arg(code));
        m_dlg.reset();
    }
}

}  // namespace
}  // namespace mainwndtest
