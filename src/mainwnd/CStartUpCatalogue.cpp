#include "mainwnd/CStartUpCatalogue.h"

#include "state/CAppData.h"
#include "download/CDownloadModule.h"

CStartUpCatalogue CStartUpCatalogue::Begin() {
    CStartUpCatalogue started;
    started.m_worker = std::make_unique<CCatalogueWorker>();
    started.m_gameId = std::make_shared<std::atomic<int32_t>>(CAppData::GetInstance().m_nGameId);
    started.m_onGameList = std::make_shared<OnGameList>();
    started.m_worker->Post(
        CCatalogueWorker::kInOrder, CDownloadModule::GameInfoRequest(),
        [onGameList = started.m_onGameList](const CatalogueReply& reply) {
            if (*onGameList) (*onGameList)(reply);
        },
        [gameId = started.m_gameId](const CatalogueReply& reply) {
            gameId->store(CDownloadModule::GameIdIn(reply, gameId->load()));
        });
    return started;
}

std::function<int32_t()> CStartUpCatalogue::GameId() const {
    return [gameId = m_gameId] { return gameId->load(); };
}
