#pragma once
// The main window's first catalogue request, started before the window: the
// program begins it right after the single-instance check, so the game list is
// on its way while the toolkit loads its resources. The window takes it over
// (CMainDlg's constructor) and says what runs when the answer is handed over;
// answers wait for the window as before (CCatalogueWorker::Release).
//
// With an answer cache, the start-up answers of the last visit (the game list
// and the first page) are read at the same time on a thread of their own, so
// that the window can show them before any answer of the service.
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include "mainwnd/CCatalogueWorker.h"

class CStartUpCatalogue {
public:
    using OnGameList = std::function<void(const CatalogueReply& reply)>;
    using GameIdCell = std::shared_ptr<std::atomic<int32_t>>;

    // The last visit's answers; a reply with `cachedAtMs` 0 was not kept.
    struct Cached {
        CatalogueReply gameList;
        CatalogueReply firstPage;
    };

    // Starts the worker (answering from `cache` when the service cannot be
    // reached; none: no cache) and posts the game list request. The game id
    // the later requests need is read from the answer on the worker.
    static CStartUpCatalogue Begin(CAnswerCache* cache = nullptr);
    // Posts a game list request whose answer sets `gameId` on the worker.
    static void PostGameList(CCatalogueWorker& worker, const GameIdCell& gameId, CCatalogueWorker::Done done);

    bool IsStarted() const { return m_worker != nullptr; }
    // The game id after the game list answer (the store's id before it,
    // while it has not come); any thread.
    std::function<int32_t()> GameId() const;
    const GameIdCell& GameIdCellRef() const { return m_gameId; }
    // UI thread, before the worker releases the answers.
    void SetOnGameList(OnGameList onGameList) { *m_onGameList = std::move(onGameList); }
    std::unique_ptr<CCatalogueWorker> TakeWorker() { return std::move(m_worker); }
    // UI thread: the last visit's start-up answers, once read (a few reads of
    // a local file); nothing kept when there is no cache.
    Cached TakeCached();

private:
    std::unique_ptr<CCatalogueWorker> m_worker;
    GameIdCell m_gameId;
    std::shared_ptr<OnGameList> m_onGameList;
    std::future<Cached> m_cached;
};
