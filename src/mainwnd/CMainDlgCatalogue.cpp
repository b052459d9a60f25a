// The main window's catalogue requests through its worker: the start-up chain,
// the tile view's pages and the apply flow's package query. Each answer is read
// into CAppData on the UI thread when it arrives (the whole catalogue is parsed
// on the worker first, so the UI thread only stores it), and the steps that
// follow it run then, in the order the start-up and the handlers have always
// run them.
#include <QCursor>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "catalogue/GamePathQuery.h"
#include "env/ResolveGameFolder.h"
#include "mainwnd/CCatalogueWorker.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/CStartUpCatalogue.h"

using namespace soui;

namespace {

// What stays disabled until the start-up's first page is shown: a request
// built before the game id arrived would carry the wrong one.
constexpr const char* kStartUpControls[] = {"tag_page", "wnd_page", "edit_search", "left_search"};
constexpr char kTileView[] = "mod_titleview";

}  // namespace

void CMainDlg::StartCatalogue(CStartUpCatalogue started) {
    // The first request needs nothing of the window: it goes out before or
    // while the window is built, and its answer waits for TakeCatalogueAnswers().
    if (!started.IsStarted()) started = CStartUpCatalogue::Begin();
    m_bStarting = true;
    // Unless the game-path service must be asked between the game list and the
    // tags, the rest of the start-up needs only the game id: the worker reads
    // it from the answer and sends the rest at once, window built or not.
    const bool chained = !GameFolderNeedsQuery();
    started.SetOnGameList([this, chained](const CatalogueReply& reply) { OnGameInfoAnswer(reply, chained); });
    m_pCatalogue = started.TakeWorker();
    if (chained) PostStartUpRequests(started.GameId());
}

void CMainDlg::TakeCatalogueAnswers() {
    m_pCatalogue->SetIdleChanged([this] { ShowWaiting(); });
    ShowWaiting();
    m_pCatalogue->Release();
}

void CMainDlg::OnGameInfoAnswer(const CatalogueReply& reply, bool chained) {
    CDownloadModule::get_instance().ReadGameInfo(reply);
    if (chained) {
        ResolveGameFolder();
        return;
    }
    // The game-path service is asked on the worker, in its turn before the tags.
    auto folder = std::make_shared<std::u16string>();
    m_pCatalogue->PostFetch(
        CCatalogueWorker::kInOrder,
        [folder, pkgId = CAppData::GetInstance().m_strPkgId](CHttpClient& client) {
            *folder = QueryGamePath(client, pkgId);
            return CatalogueReply{};
        },
        [this, folder](const CatalogueReply&) {
            ResolveGameFolderWith(*folder);
            PostStartUpRequests([id = CAppData::GetInstance().m_nGameId] { return id; });
        });
    ShowWaiting();
}

void CMainDlg::PostStartUpRequests(const std::function<int32_t()>& gameId) {
    using W = CCatalogueWorker;
    m_pCatalogue->Post(W::kInOrder, CDownloadModule::TagsRequest("1"),
                       [](const CatalogueReply& r) { CDownloadModule::get_instance().ReadTags(r); });
    m_pCatalogue->Post(W::kInOrder, CDownloadModule::TagsRequest("2"), [this](const CatalogueReply& r) {
        CDownloadModule::get_instance().ReadTags(r);
        FillComboViews();
    });
    // The whole catalogue is parsed on the worker; the UI thread only stores it.
    auto tools = std::make_shared<std::map<int32_t, ToolInfo>>();
    m_pCatalogue->Post(
        W::kInOrder, [gameId] { return CDownloadModule::AllToolsRequest(gameId()); },
        [tools](const CatalogueReply& r) { CDownloadModule::get_instance().StoreAllTools(r, *tools); },
        [tools](const CatalogueReply& r) { *tools = CDownloadModule::ParseAllTools(r); });
    // The start-up page: page 1, no tag, no search text.
    m_pCatalogue->Post(
        W::kTiles, [gameId] { return CDownloadModule::ToolPageRequest(gameId(), 1, "", ""); }, TilesDone(true));
    ShowWaiting();
}

std::function<void(const CatalogueReply&)> CMainDlg::TilesDone(bool layOutBar) {
    return [this, layOutBar](const CatalogueReply& reply) {
        std::vector<ToolInfo> tools = CDownloadModule::get_instance().ReadToolPage(reply);
        if (layOutBar) UpdatePageBar(CAppData::GetInstance().m_nPageCount);
        ShowToolPage(tools);
        m_bStarting = false;
    };
}

void CMainDlg::RequestTiles(int32_t page, bool layOutBar) {
    CAppData& app = CAppData::GetInstance();
    m_pCatalogue->Post(CCatalogueWorker::kTiles,
                       CDownloadModule::ToolPageRequest(page, app.m_strTagFilter, app.m_strSearchText),
                       TilesDone(layOutBar));
    ShowWaiting();
}

void CMainDlg::RequestToolsByTag(const std::string& tagId) {
    m_pCatalogue->Post(CCatalogueWorker::kTiles, CDownloadModule::ToolsByTagsRequest(tagId, ""),
                       [this](const CatalogueReply& reply) {
                           std::vector<ToolInfo> tools = CDownloadModule::get_instance().ReadToolsByTags(reply);
                           if (!m_pTileAdapter) return;
                           m_pTileAdapter->m_ids.clear();
                           m_pTileAdapter->notifyDataSetChanged();
                           m_pTileAdapter->SetTools(tools);
                       });
    ShowWaiting();
}

void CMainDlg::RequestPackages(const std::string& toolInfoIds) {
    m_pCatalogue->Post(CCatalogueWorker::kPackages, CDownloadModule::StartGameDataRequest(toolInfoIds),
                       [this](const CatalogueReply& reply) {
                           CDownloadModule::get_instance().ReadStartGameData(reply);
                           StartDownloadDlg();
                       });
    ShowWaiting();
}

bool CMainDlg::IsWaitingForCatalogue() const { return m_pCatalogue && m_pCatalogue->IsBusy(); }

void CMainDlg::ShowWaiting() {
    if (!m_pCatalogue) return;
    for (const char* name : kStartUpControls)
        if (SWindow* control = FindChildByName(name)) control->EnableWindow(!m_bStarting);
    // The tiles of the page being left are not to be switched while the next one comes.
    if (SWindow* tiles = FindChildByName(kTileView))
        tiles->EnableWindow(!m_bStarting && !m_pCatalogue->IsBusy(CCatalogueWorker::kTiles));
    if (m_pCatalogue->IsBusy()) setCursor(Qt::BusyCursor);
    else unsetCursor();
}
