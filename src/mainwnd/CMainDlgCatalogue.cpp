// The main window's catalogue requests through its worker: the start-up chain,
// the tile view's pages and the apply flow's package query. Each answer is read
// into CAppData on the UI thread when it arrives (the whole catalogue is parsed
// on the worker first, so the UI thread only stores it), and the steps that
// follow it run then, in the order the start-up and the handlers have always
// run them.
//
// With the answer cache, the last visit's first page shows before the service
// answers, every usable answer is kept, and a request the service cannot be
// reached for is answered from the cache where it can be (the offline mode).
#include <QCursor>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cache/CAnswerCache.h"
#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "catalogue/GamePathQuery.h"
#include "env/CIconCache.h"
#include "env/ResolveGameFolder.h"
#include "mainwnd/CCatalogueWorker.h"
#include "mainwnd/CKZAdapterListView.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/CStartUpCatalogue.h"
#include "mainwnd/PageBarLayout.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

using namespace soui;

namespace {

constexpr char kTileView[] = "mod_titleview";

SWindow* CheckedTab(SWindow* row) {
    if (!row) return nullptr;
    for (SWindow* tab : row->GetChildWindows())
        if (tab->IsChecked()) return tab;
    return nullptr;
}

}  // namespace

void CMainDlg::StartCatalogue(CStartUpCatalogue started) {
    // The first request needs nothing of the window: it goes out before or
    // while the window is built, and its answer waits for TakeCatalogueAnswers().
    if (!started.IsStarted()) started = CStartUpCatalogue::Begin();
    // Unless the game-path service must be asked between the game list and the
    // tags, the rest of the start-up needs only the game id: the worker reads
    // it from the answer and sends the rest at once, window built or not.
    const bool chained = !GameFolderNeedsQuery();
    started.SetOnGameList([this, chained](const CatalogueReply& reply) { OnGameInfoAnswer(reply, chained); });
    m_gameId = started.GameIdCellRef();
    m_pCatalogue = started.TakeWorker();
    if (CAnswerCache* cache = m_pCatalogue->answerCache()) {
        // Answers read on the UI thread are small; the whole catalogue is kept on the worker.
        CDownloadModule& engine = CDownloadModule::get_instance();
        if (!engine.answerCache()) {
            engine.SetAnswerCache(cache, CDownloadModule::CacheUse::kKeep);
            m_cacheAttached = std::shared_ptr<void>(
                nullptr, [](void*) { CDownloadModule::get_instance().SetAnswerCache(nullptr, CDownloadModule::CacheUse::kOff); });
        }
    }
    m_pStarted = std::make_unique<CStartUpCatalogue>(std::move(started));
    if (chained) PostStartUpRequests([gameId = m_gameId] { return gameId->load(); });
}

void CMainDlg::TakeCatalogueAnswers() {
    m_pCatalogue->SetIdleChanged([this] { ShowWaiting(); });
    ApplyPageBar(PageBarForPages(0));
    // Nothing of the service has been read yet: the cached page goes first.
    ShowCachedStartUp();
    ShowLoadingSoon();
    ShowWaiting();
    m_pCatalogue->Release();
}

void CMainDlg::ShowCachedStartUp() {
    if (!m_pStarted) return;
    CStartUpCatalogue::Cached cached = m_pStarted->TakeCached();
    m_pStarted.reset();
    if (cached.firstPage.cachedAtMs == 0) return;
    CDownloadModule& engine = CDownloadModule::get_instance();
    engine.ReadGameInfo(cached.gameList);
    std::vector<ToolInfo> tools = engine.ReadToolPage(cached.firstPage);
    if (!engine.m_bAnswerUsable || tools.empty()) return;
    // The tiles and the icon cache find their records in the tool map until
    // the whole catalogue comes.
    auto& records = CAppData::GetInstance().m_mapTileTools;
    for (const ToolInfo& tool : tools) records.try_emplace(tool.toolInfoId, tool);
    UpdatePageBar(CAppData::GetInstance().m_nPageCount);
    ShowToolPage(tools);
    m_bUpdating = true;
    UpdatePageNote();
}

void CMainDlg::OnGameInfoAnswer(const CatalogueReply& reply, bool chained) {
    CDownloadModule::get_instance().ReadGameInfo(reply);
    m_bGameListRead = true;
    NoteServiceState(reply);
    if (chained) {
        ResolveGameFolder();
        StartPatchCheck();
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
            StartPatchCheck();
            PostStartUpRequests([gameId = m_gameId] { return gameId->load(); });
        });
    ShowWaiting();
}

void CMainDlg::PostStartUpRequests(const std::function<int32_t()>& gameId, bool firstPage) {
    using W = CCatalogueWorker;
    m_pCatalogue->Post(W::kInOrder, CDownloadModule::TagsRequest("1"), [this](const CatalogueReply& r) {
        CDownloadModule::get_instance().ReadTags(r);
        NoteServiceState(r);
    });
    m_pCatalogue->Post(W::kInOrder, CDownloadModule::TagsRequest("2"), [this](const CatalogueReply& r) {
        CDownloadModule::get_instance().ReadTags(r);
        NoteServiceState(r);
        if (!m_bCombosFilled && !CAppData::GetInstance().m_setCategoryTags.empty()) {
            FillComboViews();
            m_bCombosFilled = true;
        }
        m_bTagsRead = true;
        if (m_bTabPending) {
            m_bTabPending = false;
            RequestTab(CheckedTab(FindChildByName("tag_page")));
        }
    });
    // The whole catalogue is parsed (and kept) on the worker; the UI thread only stores it.
    auto tools = std::make_shared<std::map<int32_t, ToolInfo>>();
    m_pCatalogue->Post(
        W::kInOrder, [gameId] { return CDownloadModule::AllToolsRequest(gameId()); },
        [this, tools](const CatalogueReply& r) { StoreCatalogue(r, *tools); },
        [tools, cache = m_pCatalogue->answerCache()](const CatalogueReply& r) {
            *tools = CDownloadModule::ParseAllTools(r, cache);
        });
    ShowWaiting();
    if (!firstPage) return;
    // The start-up page: page 1, no tag, no search text.
    m_retryTiles = [this, gameId] {
        m_pCatalogue->Post(
            W::kTiles, [gameId] { return CDownloadModule::ToolPageRequest(gameId(), 1, "", ""); }, TilesDone(true));
    };
    m_retryTiles();
    ShowWaiting();
}

void CMainDlg::StoreCatalogue(const CatalogueReply& reply, std::map<int32_t, ToolInfo>& tools) {
    NoteServiceState(reply);
    CAppData& app = CAppData::GetInstance();
    std::vector<int32_t> selected = m_pListAdapter ? m_pListAdapter->GetToolIds() : std::vector<int32_t>();
    std::map<int32_t, std::string> names;
    for (int32_t id : selected) {
        auto found = app.m_mapTileTools.find(id);
        if (found != app.m_mapTileTools.end()) names[id] = found->second.toolName;
    }
    // A newer catalogue replaces the records of the last visit's page or of an earlier answer.
    if (!tools.empty()) app.m_mapTileTools.clear();
    CDownloadModule::get_instance().StoreAllTools(reply, tools);
    if (app.m_mapTileTools.empty() || !m_pListAdapter || !m_pTileAdapter) return;
    QStringList gone;
    for (int32_t id : selected) {
        if (app.m_mapTileTools.count(id)) continue;
        m_pListAdapter->RemoveTool(id);
        m_pTileAdapter->Deselect(id);
        gone << QString::fromStdU16String(platform::AnsiToWide(names.count(id) ? names[id] : std::to_string(id)));
    }
    if (!m_bSelectionRestored) gone << RestoreSelection();
    if (!gone.isEmpty())
        ShowListNote(QStringLiteral("已下架，已从已选择中移除：") + gone.join(QStringLiteral("、")));
    NotifyViews();
    SaveSelection();
}

void CMainDlg::ReplaceToolPage(const std::vector<ToolInfo>& tools) {
    std::vector<int32_t> ids;
    for (const ToolInfo& tool : tools) ids.push_back(tool.toolInfoId);
    if (!m_pTileAdapter || ids != m_pTileAdapter->m_ids) {
        ShowToolPage(tools);
        return;
    }
    // The same tools: their records may be newer, the tiles stay where they are.
    m_pIconCache->ShowTools(tools);
    NotifyViews();
}

std::function<void(const CatalogueReply&)> CMainDlg::TilesDone(bool layOutBar) {
    return [this, layOutBar](const CatalogueReply& reply) {
        CDownloadModule& engine = CDownloadModule::get_instance();
        std::vector<ToolInfo> tools = engine.ReadToolPage(reply);
        const bool usable = engine.m_bAnswerUsable;
        m_bUpdating = false;
        NoteServiceState(reply);
        UpdatePageNote();
        if (!usable) {
            // The page bar shows only what an answer said.
            if (layOutBar) UpdatePageBar(0);
            ShowToolPage({});
            ShowPageFailure(reply);
            return;
        }
        if (layOutBar) UpdatePageBar(CAppData::GetInstance().m_nPageCount);
        ReplaceToolPage(tools);
        ShowPageState(tools.empty() ? QStringLiteral("没有找到相关补丁") : QString());
    };
}

void CMainDlg::RequestTiles(int32_t page, bool layOutBar) {
    CAppData& app = CAppData::GetInstance();
    m_retryTiles = [this, page, layOutBar, tag = app.m_strTagFilter, text = app.m_strSearchText] {
        if (m_bGameListRead) {
            m_pCatalogue->Post(CCatalogueWorker::kTiles, CDownloadModule::ToolPageRequest(page, tag, text),
                               TilesDone(layOutBar));
            return;
        }
        // Before the game list answer the worker builds the request with its game id.
        m_pCatalogue->Post(
            CCatalogueWorker::kTiles,
            [gameId = m_gameId, page, tag, text] {
                return CDownloadModule::ToolPageRequest(gameId->load(), page, tag, text);
            },
            TilesDone(layOutBar));
    };
    m_retryTiles();
    ShowLoadingSoon();
    ShowWaiting();
}

void CMainDlg::RequestToolsByTag(const std::string& tagId) {
    m_retryTiles = [this, tagId] {
        m_pCatalogue->Post(CCatalogueWorker::kTiles, CDownloadModule::ToolsByTagsRequest(tagId, ""),
                           [this](const CatalogueReply& reply) {
                               std::vector<ToolInfo> tools = CDownloadModule::get_instance().ReadToolsByTags(reply);
                               NoteServiceState(reply);
                               if (!m_pTileAdapter) return;
                               m_pTileAdapter->m_ids.clear();
                               m_pTileAdapter->notifyDataSetChanged();
                               m_pTileAdapter->SetTools(tools);
                               ShowPageState(tools.empty() ? QStringLiteral("没有找到相关补丁") : QString());
                           });
    };
    m_retryTiles();
    ShowLoadingSoon();
    ShowWaiting();
}

void CMainDlg::RefreshCatalogue() {
    CStartUpCatalogue::PostGameList(*m_pCatalogue, m_gameId, [this](const CatalogueReply& reply) {
        CDownloadModule::get_instance().ReadGameInfo(reply);
        m_bGameListRead = true;
        NoteServiceState(reply);
    });
    PostStartUpRequests([gameId = m_gameId] { return gameId->load(); }, false);
    // What the tile view shows, in place.
    if (m_retryTiles) m_retryTiles();
    ShowWaiting();
}

void CMainDlg::RequestPackages(const std::vector<int32_t>& ids) {
    std::string joined;
    for (int32_t id : ids) joined += (joined.empty() ? "" : ",") + std::to_string(id);
    // The package downloads find their connections open, made while the answer comes.
    CDownloadModule& engine = CDownloadModule::get_instance();
    if (engine.cacheUse() != CDownloadModule::CacheUse::kOnly)
        engine.WarmConnections(platform::Settings::Get().catalogue_url, engine.DownloadsPerHost());
    m_pCatalogue->Post(CCatalogueWorker::kPackages, CDownloadModule::StartGameDataRequest(joined),
                       [this, ids](const CatalogueReply& reply) { OnPackagesAnswer(reply, ids); });
    ShowWaiting();
}

bool CMainDlg::IsWaitingForCatalogue() const { return m_pCatalogue && m_pCatalogue->IsBusy(); }

void CMainDlg::ShowWaiting() {
    if (!m_pCatalogue) return;
    // The tiles of the page being left are not to be switched while the next one comes.
    // The last visit's page may be switched while the service's comes.
    if (SWindow* tiles = FindChildByName(kTileView))
        tiles->EnableWindow(m_bUpdating || !m_pCatalogue->IsBusy(CCatalogueWorker::kTiles));
    const bool busy = m_pCatalogue->IsBusy(CCatalogueWorker::kInOrder) ||
                      m_pCatalogue->IsBusy(CCatalogueWorker::kPackages) || m_bLoadingShown;
    if (busy) setCursor(Qt::BusyCursor);
    else unsetCursor();
}
