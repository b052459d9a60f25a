// The window with the answer cache: the page area's states (loading, empty,
// failed), the last visit's page before the service answers, the offline mode
// with and without kept answers, coming back online, a selected tool gone
// between visits, and an apply offline from the package store.
#include <QCursor>

#include "MainWndFixture.h"
#include "ModalAnswerer.h"
#include "cache/CAnswerCache.h"
#include "mainwnd/CStartUpCatalogue.h"
#include "platform/TextCodec.h"
#include "toolkit/qt/SEdit.h"
#include "ui/CDownloadDlg.h"

namespace mainwndtest {
namespace {

class MainWndOfflineTest : public MainWndTest {
protected:
    void SetUp() override {
        MainWndTest::SetUp();
        m_oldCacheHome = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((m_cacheDir / "xdg").string()));
        m_cache = std::make_unique<CAnswerCache>(m_cacheDir / "answers.sqlite", uint64_t(64) << 20);
    }
    void TearDown() override {
        unsetenv("https_proxy");
        MainWndTest::TearDown();
        m_cache.reset();
        platform::Settings::Set(s_service->Settings());
        if (m_oldCacheHome.isNull()) qunsetenv("XDG_CACHE_HOME");
        else qputenv("XDG_CACHE_HOME", m_oldCacheHome);
    }

    // A window whose worker answers from the test's cache; `wait`: until its answers are in.
    void OpenWithCache(bool wait = true) {
        m_dlg = std::make_unique<CMainDlg>(CMainDlg::Folders{m_dirs.path() / "program", m_dirs.path() / "data"},
                                           CStartUpCatalogue::Begin(m_cache.get()));
        ASSERT_TRUE(m_dlg->Create());
        m_dlg->SendMessage(soui::WM_INITDIALOG);
        m_dlg->ShowWindow(soui::SW_SHOWNORMAL);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        if (wait) {
            ASSERT_TRUE(WaitForCatalogue());
        }
    }
    // The program ends; the next start finds only what it keeps on disk.
    void Restart() {
        m_dlg.reset();
        CAppData::GetInstance().Reset();
    }
    // The same service behind a proxy that is down: its kept answers stand in.
    static void GoOffline() {
        platform::Settings::Set(s_service->Settings());
        setenv("https_proxy", "http://127.0.0.1:1", 1);
    }
    static void GoOnline() {
        unsetenv("https_proxy");
        platform::Settings::Set(s_service->Settings());
    }

    bool Shows(const std::string& name) {
        soui::SWindow* w = Find(name);
        return w && w->isVisible();
    }
    QString TextOf(const std::string& name) { return Find(name)->GetWindowText(); }
    std::vector<int32_t> FirstPageIds(size_t from = 0) {
        std::vector<int32_t> ids;
        for (size_t i = from; i < from + 8; ++i) ids.push_back(s_service->catalogue().tools[i].toolInfoId);
        return ids;
    }
    void Search(const QString& text) {
        Find<soui::SEdit>("edit_search")->SetWindowText(text);
        Click("left_search");
    }

    testsupport::TempDir m_cacheDir;
    std::unique_ptr<CAnswerCache> m_cache;
    QByteArray m_oldCacheHome;
};

TEST_F(MainWndOfflineTest, ThePageAreaSaysWhatItWaitsForAndWhyItIsEmpty) {
    OpenWithCache();
    ASSERT_EQ(TileIds(), FirstPageIds());
    EXPECT_FALSE(Shows("text_pagestate"));
    EXPECT_FALSE(Shows("text_pagenote"));

    // A slow answer: "加载中…" with the busy cursor while it comes, the tiles after.
    ASSERT_TRUE(s_service->SetFault("delay:1500@/front/toolInfo/list"));
    QTest::mouseClick(Find("btn_page2"), Qt::LeftButton, {}, Find("btn_page2")->rect().center());
    ASSERT_TRUE(WaitFor([&] { return Shows("text_pagestate"); }, 1400));
    EXPECT_EQ(TextOf("text_pagestate"), QStringLiteral("加载中…"));
    EXPECT_EQ(m_dlg->cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(WaitForCatalogue());
    EXPECT_FALSE(Shows("text_pagestate"));
    EXPECT_TRUE(Shows("mod_titleview"));
    EXPECT_EQ(TileIds(), FirstPageIds(8));
    EXPECT_NE(m_dlg->cursor().shape(), Qt::BusyCursor);
    s_service->ClearFaults();

    // An empty answer.
    Search(QStringLiteral("没有这个补丁的名字"));
    EXPECT_TRUE(TileIds().empty());
    EXPECT_TRUE(Shows("text_pagestate"));
    EXPECT_EQ(TextOf("text_pagestate"), QStringLiteral("没有找到相关补丁"));
    EXPECT_FALSE(Shows("btn_retry"));
    Search(QString());
    EXPECT_EQ(TileIds(), FirstPageIds());
    EXPECT_FALSE(Shows("text_pagestate"));

    // A broken answer names its cause and offers "重试", which asks again.
    ASSERT_TRUE(s_service->SetFault("badjson@/front/toolInfo/list"));
    Click("btn_page2");
    EXPECT_TRUE(Shows("text_pagestate"));
    EXPECT_FALSE(TextOf("text_pagestate").isEmpty());
    EXPECT_NE(TextOf("text_pagestate"), QStringLiteral("加载中…"));
    EXPECT_TRUE(Shows("btn_retry"));
    EXPECT_FALSE(Shows("btn_setserver"));  // the service answered: its address is right
    EXPECT_FALSE(Shows("mod_titleview"));
    s_service->ClearFaults();
    Click("btn_retry");
    EXPECT_EQ(TileIds(), FirstPageIds(8));
    EXPECT_FALSE(Shows("text_pagestate"));
    EXPECT_FALSE(Shows("btn_retry"));
}

// The page bar shows nothing before an answer said how many pages there are,
// and a tab clicked while the start-up still waits is not dropped.
TEST_F(MainWndOfflineTest, AStartUpWaitShowsNoPlaceholderPagesAndATabClickSupersedesIt) {
    ASSERT_TRUE(s_service->SetFault("delay:1500@/front/toolInfo/list"));
    s_service->server().ClearCatalogueRequests();
    OpenWithCache(false);
    EXPECT_TRUE(m_dlg->IsWaitingForCatalogue());
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(Shows("btn_page" + std::to_string(i))) << i;
    Click("tag_pageb");  // 热门补丁, tag 42
    EXPECT_EQ(CAppData::GetInstance().m_strTagFilter, "42");
    std::vector<int> popular = ToolsWithTag(42);
    ASSERT_GE(popular.size(), 8u);
    EXPECT_EQ(TileIds(), std::vector<int32_t>(popular.begin(), popular.begin() + 8));
    EXPECT_TRUE(Shows("btn_page1"));
    std::vector<std::string> sent = s_service->server().CatalogueRequests();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back().find("tagId=42"), std::string::npos) << sent.back();
}

// What the settings can mend is not offline: the kept page does not stand in,
// the cause is named and 设置服务器 offered; another service's answers never show.
TEST_F(MainWndOfflineTest, ASettingsCauseOrAnotherServiceIsNotOffline) {
    OpenWithCache();
    Restart();
    struct Row {
        const char* name;
        std::function<void(platform::Settings&)> change;
        QString state;  // the start of the page state
        bool offerSettings;
    };
    const Row rows[] = {
        {"ca_file unreadable", [&](platform::Settings& s) { s.ca_file = (m_cacheDir / "no-such-ca.pem").string(); },
         QStringLiteral("无法加载补丁列表：设置中的 CA 证书文件无法读取："), true},
        {"another service", [](platform::Settings& s) { s.catalogue_url = "https://127.0.0.1:1"; },
         QStringLiteral("无法连接补丁服务器：服务器拒绝了连接"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::Settings settings = s_service->Settings();
        row.change(settings);
        platform::Settings::Set(settings);
        OpenWithCache();
        EXPECT_TRUE(TileIds().empty()) << "no kept answer stands in";
        EXPECT_TRUE(TextOf("text_pagestate").startsWith(row.state)) << TextOf("text_pagestate").toStdString();
        EXPECT_EQ(Shows("btn_setserver"), row.offerSettings);
        EXPECT_FALSE(Shows("text_pagenote") && TextOf("text_pagenote").contains(QStringLiteral("上次的补丁列表")))
            << TextOf("text_pagenote").toStdString();
        Restart();
    }
}

TEST_F(MainWndOfflineTest, AnOfflineStartWithoutAnswersKeptSaysSoAndRetriesOnRequest) {
    GoOffline();
    OpenWithCache();
    EXPECT_TRUE(TileIds().empty());
    EXPECT_TRUE(Shows("text_pagestate"));
    EXPECT_TRUE(TextOf("text_pagestate").startsWith(QStringLiteral("无法连接补丁服务器：无法连接代理服务器 http://127.0.0.1:1")))
        << TextOf("text_pagestate").toStdString();
    EXPECT_TRUE(Shows("btn_retry"));
    EXPECT_TRUE(Shows("btn_setserver"));
    EXPECT_FALSE(Shows("btn_page1"));
    SaveScreenshot(m_dlg.get(), "mainwnd_offline_nothing_kept");

    GoOnline();
    Click("btn_retry");
    EXPECT_EQ(TileIds(), FirstPageIds());
    EXPECT_FALSE(Shows("text_pagestate"));
    EXPECT_FALSE(Shows("btn_retry"));
    EXPECT_FALSE(Shows("text_pagenote"));
    EXPECT_TRUE(Shows("btn_page1"));
    EXPECT_EQ(CAppData::GetInstance().m_mapTileTools.size(), s_service->catalogue().tools.size());
}

TEST_F(MainWndOfflineTest, TheLastVisitShowsFirstAndIsReplacedInPlace) {
    OpenWithCache();
    Restart();
    // The service is slow: the kept page shows before any of its answers.
    ASSERT_TRUE(s_service->SetFault("delay:1500@/front/toolInfo/list"));
    s_service->server().ClearCatalogueRequests();
    OpenWithCache(false);
    EXPECT_TRUE(m_dlg->IsWaitingForCatalogue());
    EXPECT_EQ(TileIds(), FirstPageIds());
    EXPECT_TRUE(Shows("text_pagenote"));
    EXPECT_EQ(TextOf("text_pagenote"), QStringLiteral("正在更新…"));
    EXPECT_FALSE(Shows("text_pagestate"));
    EXPECT_TRUE(Shows("btn_page1"));
    SaveScreenshot(m_dlg.get(), "mainwnd_updating");
    ASSERT_TRUE(WaitForCatalogue());
    EXPECT_EQ(TileIds(), FirstPageIds());
    EXPECT_FALSE(Shows("text_pagenote"));
    EXPECT_EQ(CAppData::GetInstance().m_mapTileTools.size(), s_service->catalogue().tools.size());
    // The start-up requests are those of a start without a cache.
    EXPECT_EQ(s_service->server().CatalogueRequests(),
              (std::vector<std::string>{"/front/gameInfo/list ", "/front/tag/list type=1", "/front/tag/list type=2",
                                        "/front/toolInfo/list gameId=1",
                                        "/front/toolInfo/list gameId=1&isPage=true&pageSize=8&page=1"}));
}

// Offline with answers kept: the kept pages show, marked with their time,
// others say they cannot be browsed; a tool selected from the kept page that
// the service no longer has leaves the selection when the service is back.
TEST_F(MainWndOfflineTest, OfflineShowsTheKeptAnswersAndComingBackDropsAGoneTool) {
    OpenWithCache();
    Restart();
    // The kept page and catalogue name a tool the service has since removed.
    const int32_t first = s_service->catalogue().tools[0].toolInfoId;
    constexpr int32_t kGone = 99999;
    for (const std::string form : {"gameId=1", "gameId=1&isPage=true&pageSize=8&page=1"}) {
        std::optional<CachedAnswer> kept = m_cache->Find(CAnswerCache::ServiceKey(s_service->catalogueUrl()), "/front/toolInfo/list", form);
        ASSERT_TRUE(kept) << form;
        std::string body = kept->body;
        const std::string from = "\"toolInfoId\":" + std::to_string(first) + ",";
        const size_t at = body.find(from);
        ASSERT_NE(at, std::string::npos) << body.substr(0, 200);
        body.replace(at, from.size(), "\"toolInfoId\":" + std::to_string(kGone) + ",");
        ASSERT_TRUE(m_cache->Store(CAnswerCache::ServiceKey(s_service->catalogueUrl()), "/front/toolInfo/list", form, body));
    }

    GoOffline();
    OpenWithCache();
    std::vector<int32_t> shown = FirstPageIds();
    shown[0] = kGone;
    EXPECT_EQ(TileIds(), shown);
    ASSERT_TRUE(Shows("text_pagenote"));
    EXPECT_TRUE(TextOf("text_pagenote").startsWith(QStringLiteral("无法连接补丁服务器：无法连接代理服务器 http://127.0.0.1:1 (https_proxy)；正在显示上次的补丁列表")))
        << TextOf("text_pagenote").toStdString();
    EXPECT_TRUE(Shows("btn_page1"));
    EXPECT_FALSE(Shows("text_pagestate"));
    const std::string goneName = CAppData::GetInstance().m_mapTileTools.at(kGone).toolName;
    // A second tool that does not conflict with the first.
    const auto& records = CAppData::GetInstance().m_mapTileTools;
    size_t other = 1;
    while (other < shown.size() && (records.at(kGone).conflictToolInfoIds.count(shown[other]) ||
                                     records.at(shown[other]).conflictToolInfoIds.count(kGone)))
        ++other;
    ASSERT_LT(other, shown.size());
    ClickTileSwitch(0, "btn_turnon");
    ClickTileSwitch(static_cast<int>(other), "btn_turnon");
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{kGone, shown[other]}));

    // A page never visited.
    Click("btn_page2");
    EXPECT_EQ(TextOf("text_pagestate"), QStringLiteral("离线时无法浏览此页"));
    EXPECT_TRUE(TileIds().empty());
    Click("btn_page1");
    EXPECT_EQ(TileIds(), shown);
    SaveScreenshot(m_dlg.get(), "mainwnd_offline_kept");

    // Back online: the first retry (after 5 s) refreshes in place.
    GoOnline();
    ASSERT_TRUE(WaitFor([&] { return !Shows("text_pagenote") && TileIds() == FirstPageIds(); }, 9000));
    ASSERT_TRUE(WaitForCatalogue());
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{shown[other]}));
    EXPECT_FALSE(m_dlg->TileAdapter()->IsSelected(kGone));
    EXPECT_TRUE(m_dlg->TileAdapter()->IsSelected(shown[other]));
    ASSERT_TRUE(Shows("text_listnote"));
    EXPECT_TRUE(TextOf("text_listnote").contains(QString::fromStdU16String(platform::AnsiToWide(goneName))));
}

TEST_F(MainWndOfflineTest, AnOfflineApplyDeliversStoredPackagesAndNamesTheOthers) {
    OpenWithCache();
    const int32_t stored = 1004;
    const int32_t missing = 1003;
    auto tileOf = [&](int32_t id) {
        const std::vector<int32_t> ids = TileIds();
        return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    };
    {
        // Online once: the package comes into the store, its record into the cache.
        ClickTileSwitch(tileOf(stored), "btn_turnon");
        ModalAnswerer answerer({CMessageDlg::kResultClose});
        Click("mod_btn_start");
        ASSERT_TRUE(WaitFor([&] { return !answerer.seen.empty(); }, 30000));
    }
    const std::string missingName = CAppData::GetInstance().m_mapTileTools.at(missing).toolName;
    const std::u16string outputDir = CAppData::GetInstance().m_strDnfModDir;
    std::filesystem::remove_all(std::filesystem::path(outputDir));
    Restart();

    GoOffline();
    OpenWithCache();
    ClickTileSwitch(tileOf(stored), "btn_turnon");
    ClickTileSwitch(tileOf(missing), "btn_turnon");
    ModalAnswerer answerer({CMessageDlg::kResultClose});
    Click("mod_btn_start");
    ASSERT_TRUE(WaitFor([&] { return answerer.seen.size() >= 2; }, 30000));
    EXPECT_TRUE(answerer.seen[0].text.startsWith(QStringLiteral("离线，无法下载")));
    EXPECT_TRUE(answerer.seen[0].text.contains(QString::fromStdU16String(platform::AnsiToWide(missingName))));
    EXPECT_TRUE(answerer.seen[0].text.contains(QStringLiteral("无法连接代理服务器 http://127.0.0.1:1")))
        << "the cause with it: " << answerer.seen[0].text.toStdString();
    EXPECT_EQ(answerer.seen[1].text, QStringLiteral("将NPK文件拖入ImagePacks2 重新进入游戏即可生效"));
    ASSERT_NE(m_dlg->DownloadDlg(), nullptr);
    EXPECT_TRUE(m_dlg->DownloadDlg()->Installer().Failures().empty());
    EXPECT_EQ(m_dlg->DownloadDlg()->Installer().Delivered().size(), 1u);
}

// "设置服务器" opens the settings and, once they close, asks the service again.
TEST_F(MainWndOfflineTest, SetServerOpensTheSettingsThenAsksAgain) {
    GoOffline();
    OpenWithCache();
    ASSERT_TRUE(Shows("btn_setserver"));
    GoOnline();
    {
        ModalAnswerer answerer;
        Click("btn_setserver");
        ASSERT_EQ(answerer.seen.size(), 1u);
    }
    EXPECT_EQ(TileIds(), FirstPageIds());
    EXPECT_FALSE(Shows("text_pagestate"));
    EXPECT_FALSE(Shows("btn_setserver"));
}

}  // namespace
}  // namespace mainwndtest
