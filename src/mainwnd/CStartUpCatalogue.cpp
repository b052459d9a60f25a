/*
 * Sends the game list request through a worker and, when there is a cache, reads the last visit's
 * game list and first page on a second thread beside it. Both sides meet in shared cells: an
 * atomic game id and a callback slot filled later. The worker's lambdas hold their own share of
 * these cells, so the started object can be moved or taken apart while a request runs.
 */
#include "mainwnd/CStartUpCatalogue.h"

#include "cache/AnswerFallBack.h"
#include "state/CAppData.h"
#include "download/CDownloadModule.h"
#include "platform/Settings.h"

namespace {

// The last visit's answers of the service the settings name now.
bool ReadKept(CAnswerCache& cache, CatalogueReply& reply) {
    reply.service = CAnswerCache::ServiceKey(platform::Settings::Get().catalogue_url);
    return AnswerFromCache(cache, reply);
}

// The first page needs the game id of the game list kept with it.
CStartUpCatalogue::Cached ReadCachedStartUp(CAnswerCache* cache, CatalogueRequest gameListRequest,
                                            int32_t storeGameId) {
    CStartUpCatalogue::Cached cached;
    cached.gameList.request = std::move(gameListRequest);
    if (!ReadKept(*cache, cached.gameList)) return cached;
    const int32_t gameId = CDownloadModule::GameIdIn(cached.gameList, storeGameId);
    cached.firstPage.request = CDownloadModule::ToolPageRequest(gameId, 1, "", "");
    ReadKept(*cache, cached.firstPage);
    return cached;
}

}  // namespace

CStartUpCatalogue CStartUpCatalogue::Begin(CAnswerCache* cache) {
    CStartUpCatalogue started;
    started.m_worker = std::make_unique<CCatalogueWorker>(cache);
    const int32_t storeGameId = CAppData::GetInstance().m_nGameId;
    started.m_gameId = std::make_shared<std::atomic<int32_t>>(storeGameId);
    started.m_onGameList = std::make_shared<OnGameList>();
    // The slot is looked at when the answer is handed over, so SetOnGameList may fill it after
    // this post; an answer that finds it empty is dropped.
    PostGameList(*started.m_worker, started.m_gameId, [onGameList = started.m_onGameList](const CatalogueReply& reply) {
        if (*onGameList) (*onGameList)(reply);
    });
    // A future from std::async waits in its destructor, so dropping it untaken blocks until the
    // read ends; `cache` must live that long.
    if (cache)
        started.m_cached = std::async(std::launch::async, ReadCachedStartUp, cache, CDownloadModule::GameInfoRequest(),
                                      storeGameId);
    return started;
}

void CStartUpCatalogue::PostGameList(CCatalogueWorker& worker, const GameIdCell& gameId, CCatalogueWorker::Done done) {
    worker.Post(CCatalogueWorker::kInOrder, CDownloadModule::GameInfoRequest(), std::move(done),
                [gameId](const CatalogueReply& reply) { gameId->store(CDownloadModule::GameIdIn(reply, gameId->load())); });
}

std::function<int32_t()> CStartUpCatalogue::GameId() const {
    return [gameId = m_gameId] { return gameId->load(); };
}

// The first call waits for the read; get() leaves the future invalid, so a second call returns
// empty replies, as without a cache.
CStartUpCatalogue::Cached CStartUpCatalogue::TakeCached() {
    if (!m_cached.valid()) return {};
    return m_cached.get();
}
