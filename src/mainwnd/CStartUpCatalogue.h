#pragma once
// The main window's first catalogue request, started before the window: the
// program begins it right after the single-instance check, so the game list is
// on its way while the toolkit loads its resources. The window takes it over
// (CMainDlg's constructor) and says what runs when the answer is handed over;
// answers wait for the window as before (CCatalogueWorker::Release).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "mainwnd/CCatalogueWorker.h"

class CStartUpCatalogue {
public:
    using OnGameList = std::function<void(const CatalogueReply& reply)>;

    // Starts the worker and posts the game list request. The game id the
    // later requests need is read from the answer on the worker.
    static CStartUpCatalogue Begin();

    bool IsStarted() const { return m_worker != nullptr; }
    // The game id after the game list answer (the store's id before it,
    // while it has not come); any thread.
    std::function<int32_t()> GameId() const;
    // UI thread, before the worker releases the answers.
    void SetOnGameList(OnGameList onGameList) { *m_onGameList = std::move(onGameList); }
    std::unique_ptr<CCatalogueWorker> TakeWorker() { return std::move(m_worker); }

private:
    std::unique_ptr<CCatalogueWorker> m_worker;
    std::shared_ptr<std::atomic<int32_t>> m_gameId;
    std::shared_ptr<OnGameList> m_onGameList;
};
