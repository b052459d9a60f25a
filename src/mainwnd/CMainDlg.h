#pragma once
// The program's main window ("LAYOUT:XML_MAINWND") and the controller behind
// it: initialises the program on WM_INITDIALOG (tray icon, worker thread,
// game ids, folders, game folder, tags, catalogue, first page), routes the
// window's clicks and state changes, receives the download engine's events
// through the notify center, and runs the close flow. UI thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "catalogue/ToolInfo.h"
#include "download/IDownloadDlgCallback.h"
#include "mainwnd/IKZComboViewCallback.h"
#include "mainwnd/IModListViewCallback.h"
#include "mainwnd/IModTileViewCallback.h"
#include "toolkit/core/Subscriber.h"
#include "toolkit/qt/SHostWnd.h"

class CCatalogueWorker;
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
class EventSwndStateChanged;
}  // namespace soui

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
    // Tags, the whole catalogue and the first page, for the game id `gameId`
    // gives when each request is built.
    void PostStartUpRequests(const std::function<int32_t()>& gameId);
    std::function<void(const CatalogueReply&)> TilesDone(bool layOutBar);
    void RequestTiles(int32_t page, bool layOutBar);
    void RequestToolsByTag(const std::string& tagId);
    void RequestPackages(const std::string& toolInfoIds);
    void StartDownloadDlg();
    // Busy cursor while answers are awaited; start-up and stale tiles disabled.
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
    // The support panel's group number, thank-you line and QR code from the settings.
    void ShowSupportTexts();
    void OnBtnJoinGroup();
    void ReportToolSwitch(int32_t id, bool on);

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
    bool m_bStarting = false;  // until the start-up's first page is shown
    std::unique_ptr<CCatalogueWorker> m_pCatalogue;
    soui::Subscriber m_eventMap;
};
