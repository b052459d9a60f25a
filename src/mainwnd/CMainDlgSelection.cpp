// The main window's selection (tiles and the selection list kept equal), the
// conflict rule, and the apply flow with the download window.
#include <QString>
#include <QStringList>
#include <algorithm>

#include "state/CAppData.h"
#include "outcome/OutcomeWords.h"
#include "deploy/DeployAfterInstall.h"
#include "download/PackageFailurePhrase.h"
#include "download/CDownloadModule.h"
#include "download/CPackageStore.h"
#include "download/CatalogueAnswer.h"
#include "download/StoredPackages.h"
#include "mainwnd/CCatalogueWorker.h"
#include "env/IsProcessRunning.h"
#include "mainwnd/CKZAdapterListView.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/SelectionFile.h"
#include "mainwnd/ShellOpen.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"
#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/CDownloadDlg.h"
#include "ui/CKZWarningDlg.h"
#include "ui/CMessageDlg.h"

using namespace soui;

namespace {

// Returns a pointer into the shared tool map, or null for an id the catalogue does not hold. Use
// it at once and do not keep it, since it is valid only as long as that entry stays in the map.
const ToolInfo* FindTool(int32_t id) {
    const auto& tools = CAppData::GetInstance().m_mapTileTools;
    auto it = tools.find(id);
    return it == tools.end() ? nullptr : &it->second;
}

// Names each failed package with its cause in brackets. The catalogue's name is preferred; the
// name in the failure record serves when the tool is no longer listed.
QString FailureMessage(const std::vector<CPatchInstaller::FailedPackage>& failures, bool someDelivered) {
    QStringList names;
    for (const auto& failed : failures) {
        const ToolInfo* tool = FindTool(failed.toolInfoId);
        names << QString::fromStdU16String(platform::AnsiToWide(tool ? tool->toolName : failed.name)) +
                     QStringLiteral("（") + QString::fromStdU16String(PackageFailurePhrase(failed.cause, failed.outcome)) +
                     QStringLiteral("）");
    }
    QString text = QStringLiteral("以下补丁安装失败：") + names.join(QStringLiteral("、")) +
                   QStringLiteral("，请排除上述原因后重试！");
    // Added because a run with any failure ends before the deploy step, so the packages that did
    // arrive are only in the output folder.
    if (someDelivered) text += QStringLiteral("其余补丁已放入输出文件夹，拖入ImagePacks2 重新进入游戏即可生效");
    return text;
}

// Names follow ascending id order, as the set keeps it, joined by commas. An id the catalogue does
// not know is left out.
QString ConflictMessage(const std::set<int32_t>& conflicts) {
    std::u16string names;
    for (int32_t id : conflicts)
        if (const ToolInfo* tool = FindTool(id)) names += (names.empty() ? u"" : u",") + platform::AnsiToWide(tool->toolName);
    return QStringLiteral("当前应用插件与 ") + QString::fromStdU16String(names) +
           QStringLiteral(" 存在冲突关系，请选择启用mod！");
}

}  // namespace

// Writes the list's ids and names to the selection file. It does nothing until RestoreSelection
// has run, because an earlier save would replace the last run's selection with whatever had been
// turned on so far. `leaving` is an id to omit although the list may still hold it.
void CMainDlg::SaveSelection(int32_t leaving) {
    if (!m_bSelectionRestored || m_folders.stateDir.empty() || !m_pListAdapter) return;
    std::vector<SelectedTool> kept;
    for (int32_t id : m_pListAdapter->GetToolIds()) {
        if (id == leaving) continue;
        const ToolInfo* tool = FindTool(id);
        // The name is stored beside the id so that RestoreSelection can still name a tool that has
        // since left the catalogue.
        kept.push_back({id, tool ? platform::WideToUtf8(platform::AnsiToWide(tool->toolName)) : std::string()});
    }
    // A selection that cannot be kept still works for this run.
    if (!WriteSelectionFile(m_folders.stateDir / kSelectionFileName, kept))
        platform::OutputDebugStringA("the selection cannot be kept in " + m_folders.stateDir.string());
}

// Puts the kept selection back into the list and the tiles, and returns the names of the kept
// tools the catalogue no longer has. Those are not added, so the next save drops them from the
// file.
QStringList CMainDlg::RestoreSelection() {
    // Set ahead of the guards, so saving is allowed from here on even when there was nothing to
    // restore.
    m_bSelectionRestored = true;
    QStringList gone;
    if (m_folders.stateDir.empty() || !m_pListAdapter || !m_pTileAdapter) return gone;
    // Taken before the loop adds anything, so it holds just the tools that were turned on before
    // the restore.
    const std::vector<int32_t> selected = m_pListAdapter->GetToolIds();
    for (const SelectedTool& kept : ReadSelectionFile(m_folders.stateDir / kSelectionFileName)) {
        if (!FindTool(kept.id)) {
            gone << (kept.name.empty() ? QString::number(kept.id) : QString::fromStdString(kept.name));
            continue;
        }
        // Tools turned on before the catalogue came stay where they are.
        if (std::find(selected.begin(), selected.end(), kept.id) != selected.end()) continue;
        m_pListAdapter->AddTool(kept.id);
        // List and tiles are changed directly, without the turn-on handler, so restoring asks no
        // conflict question and reports no switch. The views are told once, after the loop.
        m_pTileAdapter->m_selected.insert(kept.id);
    }
    m_pTileAdapter->notifyDataSetChanged();
    return gone;
}

void CMainDlg::ReportToolSwitch(int32_t id, bool on) {
    const ToolInfo* tool = FindTool(id);
    if (!tool) return;
    if (on) ReportPatchOn(tool->toolName);
    else ReportPatchOff(tool->toolName);
}

// Collects the selected tools whose own conflict set names `id`. With 4 and 9 selected and 9
// listing 12, turning on 12 yields {9}. Found ids are added to `conflicts` and the result tells
// whether it holds any, so callers pass it in empty.
bool CMainDlg::FindConflicts(int32_t id, std::set<int32_t>& conflicts) {
    if (!m_pListAdapter) return false;
    for (int32_t selected : m_pListAdapter->GetToolIds()) {
        const ToolInfo* tool = FindTool(selected);
        if (tool && tool->conflictToolInfoIds.count(id)) conflicts.insert(selected);
    }
    return !conflicts.empty();
}

void CMainDlg::OnTileTurnOn(int nIndex) {
    if (!m_pTileAdapter || !m_pListAdapter) return;
    // The index is a position in the tile adapter's current ids. The range is checked before the
    // cast, as a negative value would turn into a huge size_t.
    if (nIndex < 0 || nIndex >= static_cast<int>(m_pTileAdapter->m_ids.size())) return;
    const int32_t id = m_pTileAdapter->m_ids[static_cast<size_t>(nIndex)];
    std::set<int32_t> conflicts;
    if (!FindConflicts(id, conflicts)) {
        m_pListAdapter->AddTool(id);
        ReportToolSwitch(id, true);
        SaveSelection();
        return;
    }
    CMessageDlg question(ConflictMessage(conflicts), 4);
    if (question.DoModal(this) != CMessageDlg::kResultSure) {
        // Refusing leaves the list untouched, so the tile has to be deselected to match it again.
        m_pTileAdapter->Deselect(id);
        return;
    }
    // Each conflicting tool leaves both the list and the tiles before the new one is added. The
    // file is saved once after that, so it never holds the conflicting pair or a half-made change.
    for (int32_t other : conflicts) {
        m_pListAdapter->RemoveTool(other);
        m_pTileAdapter->Deselect(other);
        ReportToolSwitch(other, false);
    }
    m_pListAdapter->AddTool(id);
    ReportToolSwitch(id, true);
    SaveSelection();
}

void CMainDlg::OnTileTurnOff(int nIndex) {
    if (!m_pTileAdapter || !m_pListAdapter) return;
    if (nIndex < 0 || nIndex >= static_cast<int>(m_pTileAdapter->m_ids.size())) return;
    const int32_t id = m_pTileAdapter->m_ids[static_cast<size_t>(nIndex)];
    // The row is removed before the save, so unlike OnListTurnOff no leaving id has to be passed.
    m_pListAdapter->RemoveTool(id);
    ReportToolSwitch(id, false);
    SaveSelection();
}

void CMainDlg::OnListTurnOn(int) {}

void CMainDlg::OnListTurnOff(int nIndex) {
    if (!m_pTileAdapter || !m_pListAdapter) return;
    if (nIndex < 0 || nIndex >= static_cast<int>(m_pListAdapter->m_ids.size())) return;
    const int32_t id = m_pListAdapter->m_ids[static_cast<size_t>(nIndex)];
    m_pTileAdapter->Deselect(id);
    ReportToolSwitch(id, false);
    // The row is not removed here, and the list may still return its id. Passing the id keeps it
    // out of the file either way.
    SaveSelection(id);
}

void CMainDlg::OnBtnStart() {
    m_bDeployNextInstall = false;  // an update from 我的补丁 that never reached its install ends here
    if (IsProcessRunning(u"DNF.exe")) {
        CKZWarningDlg toast(ToCRect(frameGeometry()), QStringLiteral("游戏已经在运行，请关闭游戏重新尝试！"), 400, 50);
        toast.Run(this);
        return;
    }
    // A missing adapter counts as an empty selection and ends in the hint below.
    std::vector<int32_t> ids = m_pListAdapter ? m_pListAdapter->GetToolIds() : std::vector<int32_t>();
    if (ids.empty()) {
        CMessageDlg hint(QStringLiteral("请先在左侧选择想要的补丁，再点我哦！"), 7);
        hint.DoModal(this);
        return;
    }
    RequestPackages(ids);
}

void CMainDlg::OnPackagesAnswer(const CatalogueReply& reply, const std::vector<int32_t>& ids) {
    // Comes before every branch, since both the import and the offline path work from the package
    // map. NoteServiceState must also run first: it sets the offline cause that ApplyOffline
    // shows.
    CDownloadModule::get_instance().ReadStartGameData(reply);
    NoteServiceState(reply);
    // Tested ahead of the offline and error cases, because an import makes its own plan from the
    // records held, whatever the answer was.
    if (m_pPendingImport) {
        ContinueImport(reply);
        return;
    }
    // A reply taken from the cache counts as offline even when it reads well, as the packages
    // themselves cannot be fetched then.
    if (reply.cachedAtMs != 0 || IsServiceUnreachable(reply.outcome)) {
        ApplyOffline(ids);
        return;
    }
    if (reply.rc != 0 || !CatalogueAnswer(reply.body)) {
        CMessageDlg failed(QStringLiteral("无法获取补丁信息：") + DescribeFailure(reply), 7);
        failed.DoModal(this);
        return;
    }
    StartDownloadDlg();
}

// Offline only the store can deliver: the packages it holds with the version
// the cache recorded go to the installer, the others are named.
void CMainDlg::ApplyOffline(const std::vector<int32_t>& ids) {
    CAppData& app = CAppData::GetInstance();
    std::map<int32_t, PluginInfo> answered;
    {
        auto guard = app.LockPluginInfo();
        // Copied so that the search through the store runs without holding the lock.
        answered = app.m_mapPluginInfo;
    }
    StoredPackages stored = FindStoredPackages(ids, answered, m_pCatalogue->answerCache(),
                                               CPackageStore(app.m_strModDir, app.m_strDnfModDir));
    {
        auto guard = app.LockPluginInfo();
        // Narrows the map to what the store can deliver. For ids {1, 2, 3} with 1 and 3 stored,
        // the message names 2 and the install goes on with 1 and 3.
        app.m_mapPluginInfo = stored.present;
    }
    if (!stored.missing.empty()) {
        QStringList names;
        for (int32_t id : stored.missing) {
            const ToolInfo* tool = FindTool(id);
            names << (tool ? QString::fromStdU16String(platform::AnsiToWide(tool->toolName)) : QString::number(id));
        }
        // Why it is offline, as the page note says it.
        const QString cause = m_offlineCause.isEmpty() ? QString() : QStringLiteral("（") + m_offlineCause + QStringLiteral("）");
        CMessageDlg missing(QStringLiteral("离线，无法下载：") + names.join(QStringLiteral("、")) + cause, 7);
        missing.DoModal(this);
    }
    if (!stored.present.empty()) StartDownloadDlg();
}

void CMainDlg::StartDownloadDlg() {
    // The window is created on first use and then reused. It is kept only after Create succeeded;
    // on failure the content stays enabled and the next call tries again.
    if (!m_pDownloadDlg) {
        auto dlg = std::make_unique<CDownloadDlg>(this);
        if (!dlg->Create(nullptr)) return;
        dlg->SendMessage(WM_INITDIALOG);
        m_pDownloadDlg = std::move(dlg);
    }
    // The main window may have moved or been drawn at another factor since.
    m_pDownloadDlg->FollowOwner(this);
    // Blocks the main window's content while the install runs, so the selection cannot be changed
    // under it. HideDownloadDlg enables it again and is the first step of close, cancel and finish
    // alike.
    SetContentEnabled(false);
    m_pDownloadDlg->SetTopmost(true);
    m_pDownloadDlg->ShowWindow(SW_SHOW);
    m_pDownloadDlg->StartInstall();
}

void CMainDlg::SetContentEnabled(bool enabled) {
    if (SWindow* root = GetRoot()) root->EnableWindow(enabled);
}

void CMainDlg::HideDownloadDlg() {
    if (m_pDownloadDlg) m_pDownloadDlg->ShowWindow(SW_HIDE);
    SetContentEnabled(true);
}

void CMainDlg::OnDownloadDlgClose() { HideDownloadDlg(); }

void CMainDlg::OnDownloadDlgCancel() {
    HideDownloadDlg();
    // An import opens the window only when it has packages to deliver, so the empty list makes
    // FinishImport name them as undelivered and leave the game's files alone.
    if (m_pPendingImport) FinishImport({});
}

void CMainDlg::OnDownloadDlgFinish() {
    // Hidden first, so the content is enabled again before any of the messages below opens.
    HideDownloadDlg();
    if (m_pPendingImport) {
        FinishImport(m_pDownloadDlg ? m_pDownloadDlg->Installer().Delivered() : std::vector<int32_t>());
        return;
    }
    // A single failed package ends the run here with the causes, and nothing is placed in the
    // game.
    if (m_pDownloadDlg && !m_pDownloadDlg->Installer().Failures().empty()) {
        const CPatchInstaller& installer = m_pDownloadDlg->Installer();
        CMessageDlg failed(FailureMessage(installer.Failures(), !installer.Delivered().empty()), 7);
        failed.DoModal(this);
        return;
    }
    QString text = QStringLiteral("将NPK文件拖入ImagePacks2 重新进入游戏即可生效");
    // Either the setting or an update started from 我的补丁 asks for the deploy. The flag is read
    // before it is cleared, so it counts for one install only.
    const bool deploy = DeployToGameSetting() || m_bDeployNextInstall;
    m_bDeployNextInstall = false;
    if (m_pDownloadDlg && deploy) {
        const std::vector<int32_t> delivered = m_pDownloadDlg->Installer().Delivered();
        // DeployAfterInstall runs only when the player accepts the overlaps or there are none.
        // Otherwise the text says that the files still have to be moved by hand.
        text = ConfirmOverlaps(delivered) ? QString::fromStdU16String(DeployFinishText(DeployAfterInstall(delivered)))
                                          : QStringLiteral("补丁没有放进游戏：请将NPK文件拖入ImagePacks2 重新进入游戏即可生效");
    }
    CMessageDlg done(text, 1);
    int result = done.DoModal(this);
    // The two buttons lead to the tutorial or to the output folder; any other result just closes
    // the message.
    if (result == CMessageDlg::kResultSure) ShellOpenUrl(platform::Settings::Get().tutorial_url);
    else if (result == CMessageDlg::kResultCancel) ShellOpenFolder(CAppData::GetInstance().m_strDnfModDir);
}
