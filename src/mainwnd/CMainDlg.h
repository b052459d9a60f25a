#pragma once
// The program's main window ("LAYOUT:XML_MAINWND") and the controller behind
// it: initialises the program on WM_INITDIALOG (tray icon, worker thread,
// game ids, folders, game folder, tags, catalogue, first page), routes the
// window's clicks and state changes, receives the download engine's events
// through the notify center, and runs the close flow. UI thread only.
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/ToolInfo.h"
#include "download/IDownloadDlgCallback.h"
#include "mainwnd/IKZComboViewCallback.h"
#include "mainwnd/IModListViewCallback.h"
#include "mainwnd/IModTileViewCallback.h"
#include "toolkit/core/Subscriber.h"
#include "toolkit/qt/SHostWnd.h"

class CCatalogueWorker;
class QTimer;
class CStartUpCatalogue;
class CDownloadDlg;
class CIconCache;
class CKZAdapterComboView;
class CKZAdapterListView;
class CKZAdapterTileView;
class CTrayIcon;
struct CatalogueReply;
struct PageBarState;

namespace soui {
class SComboView;
class SWindow;
class EventArgs;
class EventSwndStateChanged;
}  // namespace soui

// One deployed patch as the quiet check saw it.
struct PatchCheckEntry {
    int32_t toolId = 0;
    std::string version;
    bool pinned = false;
    bool broken = false;  // a file is missing or changed
};

class CMainDlg : public soui::SHostWnd,
                 public IKZComboViewCallback,
                 public IModTileViewCallback,
                 public IModListViewCallback,
                 public IDownloadDlgCallback {
public:
    // Where the local folder tree goes: empty paths mean beside the executable
    // (else the XDG data folder). Tests give folders of their own.
    struct Folders {
        std::filesystem::path programDir;
        std::filesystem::path dataHome;
        // Where the selection is kept across runs; empty: it is not kept.
        std::filesystem::path stateDir{};
    };

    CMainDlg();
    explicit CMainDlg(Folders folders);
    // With the catalogue's first request already on its way (the program's start).
    CMainDlg(Folders folders, CStartUpCatalogue started);
    ~CMainDlg() override;

    // Shows a list of tools as tiles and loads or requests their icons.
    void ShowToolPage(const std::vector<ToolInfo>& tools);
    void OnDownloadSuccessEvent(const std::string& kind, int32_t id, int32_t installId = 0);

    // Part of the filters and the page bar.
    void UpdatePageBar(int32_t pages);
    void OnBtnSearch();

    // Selection and apply.
    bool FindConflicts(int32_t id, std::set<int32_t>& conflicts);
    void OnBtnStart();
    void ClearAppliedPatches();

    // IKZComboViewCallback
    void OnComboSelChanged(int nIndex, int nComboId) override;
    // IModTileViewCallback
    void OnTileTurnOn(int nIndex) override;
    void OnTileTurnOff(int nIndex) override;
    // Opens the patch's details (CMainDlgToolDetail.cpp).
    void OnTilePicture(int nIndex) override;
    // IModListViewCallback
    void OnListTurnOn(int nIndex) override;
    void OnListTurnOff(int nIndex) override;
    // IDownloadDlgCallback
    void OnDownloadDlgClose() override;
    void OnDownloadDlgFinish() override;
    void OnDownloadDlgCancel() override;

    bool _HandleEvent(soui::EventArgs* evt) override;

    // For tests and the start-up routine.
    CKZAdapterTileView* TileAdapter() const { return m_pTileAdapter; }
    CKZAdapterListView* ListAdapter() const { return m_pListAdapter; }
    CDownloadDlg* DownloadDlg() const { return m_pDownloadDlg.get(); }
    CTrayIcon* TrayIcon() const { return m_pTray.get(); }
    int32_t TotalPages() const { return m_nTotalPages; }
    // True while a catalogue answer the window asked for has not arrived yet.
    bool IsWaitingForCatalogue() const;
    // The tray callback: the mouse message of the icon (WM_LBUTTONDOWN, WM_RBUTTONDOWN).
    void OnTrayNotify(unsigned mouseMsg);
    void ShowNormalInFront();

    static constexpr unsigned kTrayCallbackMsg = 2125;

    // Once the window shows: the settings' problems, then, on the first start
    // (no mark in `stateDir`), what usage reports hold and how to turn them off.
    void ShowStartNotices(const std::filesystem::path& stateDir);

protected:
    bool OnInitDialog() override;
    void OnClose() override;
    void OnSize(int type, const QSize& size) override;
    void OnLButtonUp(const QPoint& pt) override;
    // Enter in the search box runs the search, as its button does.
    bool OnKeyReturn() override;
    // Page Up and Page Down in the tile view turn its page.
    bool OnKeyPage(bool next) override;
    bool CanZoom() const override { return true; }
    intptr_t OnMessage(unsigned msg, uintptr_t wParam, intptr_t lParam, bool& handled) override;

private:
    bool OnNotifyEvent(soui::EventArgs* evt);
    bool OnCommand(const std::string& name);
    void OnTagChanged(soui::EventSwndStateChanged& evt);
    void OnPageChanged(soui::EventSwndStateChanged& evt);
    // Page 1 of the current filters, with the page bar laid out anew.
    void ShowFirstPage();
    void ApplyPageBar(const PageBarState& state);
    void BindComboView(int slot);
    void FillComboViews();
    // The catalogue requests on the worker, and what runs when each answer comes.
    void StartCatalogue(CStartUpCatalogue started);
    void TakeCatalogueAnswers();
    void OnGameInfoAnswer(const CatalogueReply& reply, bool chained);
    // Tags, the whole catalogue and (unless not `firstPage`) the first page,
    // for the game id `gameId` gives when each request is built.
    void PostStartUpRequests(const std::function<int32_t()>& gameId, bool firstPage = true);
    std::function<void(const CatalogueReply&)> TilesDone(bool layOutBar);
    void RequestTiles(int32_t page, bool layOutBar);
    void RequestToolsByTag(const std::string& tagId);
    void RequestPackages(const std::vector<int32_t>& ids);
    void OnPackagesAnswer(const CatalogueReply& reply, const std::vector<int32_t>& ids);
    // The selected patches whose packages are in the store, without the service.
    void ApplyOffline(const std::vector<int32_t>& ids);
    void StartDownloadDlg();
    // The last visit's start-up page, shown until the service's answers come.
    void ShowCachedStartUp();
    // The whole catalogue in the store: a newer one replaces the records kept
    // so far, and selected tools it no longer holds leave the selection.
    void StoreCatalogue(const CatalogueReply& reply, std::map<int32_t, ToolInfo>& tools);
    // Shows a page's tools; the same tools again only redraw.
    void ReplaceToolPage(const std::vector<ToolInfo>& tools);
    // Asks the service again for what the window shows (offline retries, "重试").
    void RefreshCatalogue();
    // The tools of a tab of the tag row, with the search text.
    void RequestTab(soui::SWindow* tab);
    // The page area (CMainDlgPageArea.cpp): what the tile view waits for, why
    // it shows nothing, and the offline mode with its retries. An empty text
    // shows the tiles.
    // `offerSettings`: the service could not be reached, so its address may be wrong.
    void ShowPageState(const QString& text, bool retry = false, bool offerSettings = false);
    void UpdatePageNote();
    void ShowListNote(const QString& text);
    void ShowLoadingSoon();
    void OnLoadingDue();
    void ShowPageFailure(const CatalogueReply& reply);
    // Why a catalogue request failed, in the player's words.
    static QString DescribeFailure(const CatalogueReply& reply);
    // An answer from the service ends the offline mode; one it could not be
    // reached for (answered from the cache or not) starts it.
    void NoteServiceState(const CatalogueReply& reply);
    void OnRetryDue();
    bool OnBtnRetry(soui::EventArgs* evt);
    void OnBtnSetServer();
    // Busy cursor while the start-up, a package query or a shown "加载中…"
    // waits; stale tiles disabled (the last visit's page excepted).
    void ShowWaiting();
    void NotifyViews();
    void SetContentEnabled(bool enabled);
    void HideDownloadDlg();
    void OnBtnHistory();
    void OnBtnHelp();
    void OnBtnDisclaimer();
    // The settings dialog, from the caption and the tray menu (CMainDlgSettings.cpp).
    void OnBtnSettings();
    // What the program put where, with undo (CMainDlgMyPatches.cpp).
    void OnBtnMyPatches();
    // Names the files the delivered packages share with each other or with the
    // deployed patches and asks whether to go on (the new patch on top); true
    // to place them, also when there is nothing to name.
    bool ConfirmOverlaps(const std::vector<int32_t>& delivered);
    // The quiet check of the deployed patches (CMainDlgMyPatches.cpp): verify
    // in the background, then, online, their catalogue versions; the count of
    // patches that need attention shows on "我的补丁". Once the game is known.
    void StartPatchCheck();
    void OnPatchVerified(const std::vector<PatchCheckEntry>& patches);
    void ShowPatchAttention();
    // Taking a patch set over (CMainDlgImport.cpp): the import dialog with its
    // plan; once it ends with OK the package request, the download window and
    // the deploy in the set's order follow as for an apply.
    bool RunImportDialog(QWidget* owner);
    void ContinueImport(const CatalogueReply& reply);
    void FinishImport(const std::vector<int32_t>& delivered);
    std::shared_ptr<struct PendingImport> m_pPendingImport;
    // The support panel's group number, thank-you line and QR code from the settings.
    void ShowSupportTexts();
    void OnBtnJoinGroup();
    void ReportToolSwitch(int32_t id, bool on);
    // The selection kept in the state folder (CMainDlgSelection.cpp): written
    // at each change once the kept one has been restored, which happens when
    // the whole catalogue first comes; the tools it no longer holds are named.
    // `leaving` is a tool whose row the list takes out right after.
    void SaveSelection(int32_t leaving = 0);
    // Adds the kept tools the catalogue holds; returns the names of the others.
    QStringList RestoreSelection();

    Folders m_folders;
    std::unique_ptr<CTrayIcon> m_pTray;
    std::unique_ptr<CIconCache> m_pIconCache;
    soui::SComboView* m_pComboViews[4] = {};
    CKZAdapterComboView* m_pComboAdapters[4] = {};
    CKZAdapterTileView* m_pTileAdapter = nullptr;
    CKZAdapterListView* m_pListAdapter = nullptr;
    std::unique_ptr<CDownloadDlg> m_pDownloadDlg;
    int32_t m_nTotalPages = 1;
    bool m_bInitialised = false;
    std::unique_ptr<CCatalogueWorker> m_pCatalogue;
    std::shared_ptr<std::atomic<int32_t>> m_gameId;  // read from the game list answer on the worker
    std::unique_ptr<CStartUpCatalogue> m_pStarted;   // until its cached answers are shown
    std::shared_ptr<void> m_cacheAttached;  // the engine keeps answers in the worker's cache until the window goes
    bool m_bGameListRead = false;
    bool m_bTagsRead = false;
    bool m_bCombosFilled = false;
    bool m_bTabPending = false;     // a tab clicked before the tags came
    bool m_bUpdating = false;       // the last visit's page is shown, the service's is on its way
    bool m_bOffline = false;
    bool m_bLoadingShown = false;
    bool m_bSelectionRestored = false;
    int64_t m_nCachedAtMs = 0;      // the oldest cached answer shown while offline
    QString m_offlineCause;         // why the service could not be reached
    int m_nRetryDelayMs = 0;
    std::function<void()> m_retryTiles;  // the last tiles request, posted again
    QTimer* m_pLoadingTimer = nullptr;  // children of the window
    QTimer* m_pRetryTimer = nullptr;
    soui::Subscriber m_eventMap;
    // The quiet check of the deployed patches, its results, and whether the
    // next install is to be placed in the game whatever the setting (an update from 我的补丁).
    std::vector<PatchCheckEntry> m_vecCheckedPatches;
    std::map<int32_t, std::string> m_mapCatalogueVersions;
    bool m_bUpdatesChecked = false;
    bool m_bDeployNextInstall = false;
    std::jthread m_patchCheck;  // last: joined before anything it may post to goes
};
