// The main window: construction, initialisation, event routing, tile filling,
// icon updates, window buttons and the close flow.
#include "mainwnd/CMainDlg.h"

#include <QString>

#include "state/CAppData.h"
#include "ui/CTrayIcon.h"
#include "download/CDownloadModule.h"
#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadSuccess.h"
#include "env/CIconCache.h"
#include "env/LocalFolders.h"
#include "env/ResolveGameFolder.h"
#include "mainwnd/CCatalogueWorker.h"
#include "mainwnd/CKZAdapterComboView.h"
#include "mainwnd/CKZAdapterListView.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CStartUpCatalogue.h"
#include "mainwnd/LoadIconFile.h"
#include "mainwnd/ShellOpen.h"
#include "platform/ProgramDir.h"
#include "platform/Settings.h"
#include "report/MachineIdentity.h"
#include "report/ReportEvents.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/SComboView.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CDownloadDlg.h"
#include "ui/CMessageDlg.h"
#include "ui/KzNamedIds.h"

using namespace soui;

namespace {

constexpr int kComboCount = 4;
// One drop-down list: its window name in the layout, the id its adapter reports as m_nComboId, and
// whether it lists the category tags or the hero tags.
struct ComboSlot {
    const char* name;
    int comboId;
    bool categoryTags;
};
// The position in this table is also the index into m_pComboViews and m_pComboAdapters.
constexpr ComboSlot kComboSlots[kComboCount] = {
    {"cbx_first", 1, true}, {"cbx_second", 2, false}, {"cbx_right_first", 4, true}, {"cbx_right_second", 5, false}};

}  // namespace

CMainDlg::CMainDlg() : CMainDlg(Folders{}) {}

CMainDlg::CMainDlg(Folders folders) : CMainDlg(std::move(folders), CStartUpCatalogue{}) {}

CMainDlg::CMainDlg(Folders folders, CStartUpCatalogue started)
    : SHostWnd("LAYOUT:XML_MAINWND"),
      m_folders(std::move(folders)),
      m_pIconCache(std::make_unique<CIconCache>(LoadIconFile)),
      m_eventMap(&CMainDlg::OnNotifyEvent, this) {
    SNotifyCenter::getSingleton().RegisterEventMap(m_eventMap);
    StartCatalogue(std::move(started));
}

CMainDlg::~CMainDlg() {
    m_pCatalogue.reset();  // no answer reaches a window being torn down
    if (m_pTray) m_pTray->Remove();
    // Withdrawn before the download window is destroyed, so no download event is passed on to it
    // while it goes.
    SNotifyCenter::getSingleton().UnregisterEventMap(m_eventMap);
    // The download window is a top-level window of its own; it goes first.
    m_pDownloadDlg.reset();
}

// Sets the window up in dependency order: tray, engine and folders first, then the views with
// empty adapters, then the download events. The catalogue's answers are taken last, when the views
// they fill have their adapters.
bool CMainDlg::OnInitDialog() {
    CAppData& app = CAppData::GetInstance();
    CDownloadModule& engine = CDownloadModule::get_instance();

    m_pTray = std::make_unique<CTrayIcon>(this);
    m_pTray->Add();
    SetWindowText(QStringLiteral("KZDNFBox"));
    ShowSupportTexts();
    app.InitHeroTagIds();
    engine.start();
    // An empty program folder selects the default folders; otherwise both the program folder and
    // the data home given to the constructor are used.
    if (m_folders.programDir.empty()) PrepareLocalFolders();
    else PrepareLocalFolders(m_folders.programDir, m_folders.dataHome);

    for (int i = 0; i < kComboCount; ++i) BindComboView(i);

    if (auto* tiles = FindChildByName2<STileView>("mod_titleview")) {
        m_pTileAdapter = new CKZAdapterTileView(this);
        tiles->SetAdapter(m_pTileAdapter);
        // Drops the reference held since `new`. The view's own reference keeps the adapter alive,
        // so m_pTileAdapter is a plain pointer that is good as long as the view keeps this
        // adapter.
        m_pTileAdapter->Release();
    }
    if (auto* list = FindChildByName2<SListView>("lv_selected")) {
        m_pListAdapter = new CKZAdapterListView(this);
        list->SetAdapter(m_pListAdapter);
        m_pListAdapter->Release();
    }

    SNotifyCenter& center = SNotifyCenter::getSingleton();
    center.addEvent<EventKZDownloadSuccess>();
    center.addEvent<EventKZDownFileProgress>();

    app.m_strTagFilter.clear();
    app.m_strSearchText.clear();
    // The catalogue's answers fill the window as they arrive (CMainDlgCatalogue.cpp);
    // the first request went out when the window was made.
    TakeCatalogueAnswers();
    // Until this is set, _HandleEvent() leaves events to the base class, so state changes during
    // set-up do not start a search or a page change.
    m_bInitialised = true;
    return true;
}

// Fills the lists once the tag sets are known. The adapters append, so a second call would list
// every entry twice.
void CMainDlg::FillComboViews() {
    CAppData& app = CAppData::GetInstance();
    for (int i = 0; i < kComboCount; ++i) {
        CKZAdapterComboView* adapter = m_pComboAdapters[i];
        if (!adapter) continue;
        adapter->m_nComboId = kComboSlots[i].comboId;
        // Goes in first, so that index 0, selected below, is the entry with tag id 0.
        adapter->AddItem(u"全部");
        adapter->AddItems(kComboSlots[i].categoryTags ? app.m_setCategoryTags : app.m_setHeroTags);
        // The view needs no check of its own: BindComboView() stores view and adapter together.
        m_pComboViews[i]->SetCurSel(0);
    }
}

// Gives one list its empty adapter. When the layout lacks the window, the slot is left unset and
// FillComboViews() passes over it.
void CMainDlg::BindComboView(int slot) {
    auto* view = FindChildByName2<SComboView>(kComboSlots[slot].name);
    if (!view) return;
    auto* adapter = new CKZAdapterComboView(this);
    view->SetAdapter(adapter);
    adapter->Release();
    m_pComboViews[slot] = view;
    m_pComboAdapters[slot] = adapter;
}

void CMainDlg::ShowToolPage(const std::vector<ToolInfo>& tools) {
    if (m_pTileAdapter) {
        // Emptied here because SetTools() appends; without this the new page would follow the old
        // one.
        m_pTileAdapter->m_ids.clear();
        m_pTileAdapter->notifyDataSetChanged();
        m_pTileAdapter->SetTools(tools);
    }
    // The width is 0 until getView() has measured a laid-out picture; before that the icon cache
    // keeps the bound it has.
    if (m_pTileAdapter && m_pTileAdapter->PictureWidth() > 0)
        m_pIconCache->SetIconBound({m_pTileAdapter->PictureWidth(), m_pTileAdapter->PictureHeight()});
    m_pIconCache->ShowTools(tools);
    // Tiles read their icons while being built, so they are built again now that ShowTools() has
    // run.
    if (m_pTileAdapter) m_pTileAdapter->notifyDataSetChanged();
}

void CMainDlg::NotifyViews() {
    if (m_pTileAdapter) m_pTileAdapter->notifyDataSetChanged();
    // A tool can be on the page and in the selection at once, so a new icon has to reach both
    // views.
    if (m_pListAdapter) m_pListAdapter->notifyDataSetChanged();
}

// Sorts finished downloads by kind: a picture goes to the icon cache and both views are redrawn, a
// package goes to the download window if there is one. Other kinds are ignored.
void CMainDlg::OnDownloadSuccessEvent(const std::string& kind, int32_t id, int32_t installId) {
    if (kind == kKindPicture) {
        m_pIconCache->OnIconDownloaded(id);
        NotifyViews();
    } else if (kind == kKindPackage) {
        if (m_pDownloadDlg) m_pDownloadDlg->OnDownloadSuccess(id, installId);
    }
}

// Receives the events sent through the notify centre. The event id is compared before each cast,
// as the static_cast itself checks nothing; false means the event was not one of these two.
bool CMainDlg::OnNotifyEvent(EventArgs* evt) {
    if (!evt) return false;
    if (evt->GetID() == EventKZDownFileProgress::EventID) {
        // Progress comes only from package downloads, which only an apply queues.
        if (m_pDownloadDlg) m_pDownloadDlg->OnDownloadProgress(static_cast<EventKZDownFileProgress*>(evt)->nProgress);
        return true;
    }
    if (evt->GetID() == EventKZDownloadSuccess::EventID) {
        auto* e = static_cast<EventKZDownloadSuccess*>(evt);
        OnDownloadSuccessEvent(e->strKind, e->nId, e->nInstallId);
        return true;
    }
    return false;
}

bool CMainDlg::_HandleEvent(EventArgs* evt) {
    if (!evt || !m_bInitialised) return SHostWnd::_HandleEvent(evt);
    // A name OnCommand() does not know falls through to the base class.
    if (evt->GetID() == EVT_CMD) return OnCommand(evt->nameFrom) || SHostWnd::_HandleEvent(evt);
    if (evt->GetID() == EVT_STATECHANGED) {
        auto* e = static_cast<EventSwndStateChanged*>(evt);
        // Page and tag buttons are told apart by id range, both ends included; a state change of
        // another window goes on to the base class.
        if (e->idFrom >= kzui::kIdPageFirst && e->idFrom <= kzui::kIdPageLast) {
            OnPageChanged(*e);
            return true;
        }
        if (e->idFrom >= kzui::kIdTagFirst && e->idFrom <= kzui::kIdTagLast) {
            OnTagChanged(*e);
            return true;
        }
    }
    return SHostWnd::_HandleEvent(evt);
}

// Maps a button's layout name to its action and returns whether the name was known. A new button
// needs a branch here, or its click ends up in the base class.
bool CMainDlg::OnCommand(const std::string& name) {
    if (name == "btn_close") OnClose();
    else if (name == "btn_min") SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    else if (name == "btn_max") SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    else if (name == "btn_restore") SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    else if (name == "mod_btn_start") OnBtnStart();
    else if (name == "left_search") OnBtnSearch();
    else if (name == "btn_clear") ClearAppliedPatches();
    else if (name == "join_qqgroup") OnBtnJoinGroup();
    else if (name == "btn_downloadfile") OnBtnHistory();
    else if (name == "mod_btn_help") OnBtnHelp();
    else if (name == "mod_btn_state") OnBtnDisclaimer();
    else if (name == "btn_settings") OnBtnSettings();
    else if (name == "btn_setserver") OnBtnSetServer();
    else if (name == "btn_mypatches") OnBtnMyPatches();
    else return false;
    return true;
}

void CMainDlg::OnBtnJoinGroup() {
    ReportJoinGroup();
    ShellOpenUrl(platform::Settings::Get().group_url);
}

void CMainDlg::OnBtnHistory() { ShellOpenFolder(CAppData::GetInstance().m_strDnfModDir); }

void CMainDlg::OnBtnHelp() { ShellOpenUrl(platform::Settings::Get().tutorial_url); }

void CMainDlg::OnBtnDisclaimer() {
    CMessageDlg dlg(QStringLiteral("所有补丁以及素材均来自网络第三方，软件仅供学习交流，不收取任何费用"), 6);
    dlg.DoModal(this);
}

intptr_t CMainDlg::OnMessage(unsigned msg, uintptr_t wParam, intptr_t lParam, bool& handled) {
    if (msg == kTrayCallbackMsg) {
        handled = true;
        // For the tray's message, lParam carries the mouse message that happened on the icon.
        OnTrayNotify(static_cast<unsigned>(lParam));
        return 0;
    }
    return SHostWnd::OnMessage(msg, wParam, lParam, handled);
}

void CMainDlg::OnTrayNotify(unsigned mouseMsg) {
    if (!m_pTray) return;
    if (mouseMsg == WM_LBUTTONDOWN) {
        ShowNormalInFront();
    } else if (mouseMsg == WM_RBUTTONDOWN) {
        // A result that matches none of the commands does nothing. Exit is posted rather than
        // called, so the menu handling is over before the window starts to close.
        int command = m_pTray->RunMenu();
        if (command == CTrayIcon::kCmdShow) ShowNormalInFront();
        else if (command == CTrayIcon::kCmdSettings) OnBtnSettings();
        else if (command == CTrayIcon::kCmdMyPatches) OnBtnMyPatches();
        else if (command == CTrayIcon::kCmdExit) PostMessage(WM_CLOSE);
    }
}

void CMainDlg::ShowNormalInFront() {
    // The tray shows the window in its normal state, restored from maximised too.
    ShowWindow(SW_SHOWNORMAL);
    BringToFront();
}

// On a cafe client a question comes first: the sure and cancel answers both go on to close, the
// former also opening the product page, while another result keeps the window open. Elsewhere the
// window closes at once.
void CMainDlg::OnClose() {
    if (IsCafeClientInstalled()) {
        CMessageDlg question(QStringLiteral("亲爱的用户，您对TamselZEDorez的评分如何"), 5);
        int result = question.DoModal(this);
        if (result == CMessageDlg::kResultSure) {
            ReportClick(1002);
            ShellOpenUrl(platform::Settings::Get().product_url);
        } else if (result == CMessageDlg::kResultCancel) {
            ReportClick(1003);
        } else {
            return;
        }
    }
    ReportAppExit();
    if (m_pTray) m_pTray->Remove();
    // The download window is top-level and would stay on screen until the destructor destroys it.
    if (m_pDownloadDlg) m_pDownloadDlg->ShowWindow(SW_HIDE);
    DestroyWindow();
}

// Keeps one of the maximise and restore buttons visible. Other size types, such as minimising,
// change nothing, so the buttons still fit the state the window returns to.
void CMainDlg::OnSize(int type, const QSize&) {
    SWindow* max = FindChildByName2<SWindow>("btn_max");
    SWindow* restore = FindChildByName2<SWindow>("btn_restore");
    if (!max || !restore) return;
    if (type == SIZE_MAXIMIZED) {
        restore->SetVisible(true);
        max->SetVisible(false);
    } else if (type == SIZE_RESTORED) {
        restore->SetVisible(false);
        max->SetVisible(true);
    }
}

bool CMainDlg::OnKeyReturn() {
    auto* edit = FindChildByName2<SEdit>("edit_search");
    // The focus is asked of the inner line edit, where the typing goes; without it the key is
    // reported as not handled.
    if (!edit || !edit->GetLineEdit()->hasFocus()) return false;
    OnBtnSearch();
    return true;
}

// A click that ends on the window itself moves the focus to the selection list, unless the search
// box or its inner line edit has it, so a search being typed is not interrupted.
void CMainDlg::OnLButtonUp(const QPoint&) {
    auto* edit = FindChildByName2<SEdit>("edit_search");
    if (edit && (edit->IsFocused() || edit->GetLineEdit()->hasFocus())) return;
    if (auto* list = FindChildByName2<SListView>("lv_selected")) list->SetFocus();
}
