/*
 * Fills one list from the deploy record and another from the folders of the output directory, and
 * carries out the actions clicked in the first. Refresh reads both again from disk; after a change
 * it runs before SetStatus, because ReadDeployed may put an error of its own in the status line,
 * which the outcome then replaces. Changes to single patches go through CGameDeployer or
 * RemoveFromGame, while updating, importing and clearing are left to the owner's callbacks.
 * Sharing and saving read the deployed set afresh instead of using the rows on show.
 */
#include "ui/CMyPatchesDlg.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>

#include "deploy/DeployStateText.h"
#include "deploy/GameRefusal.h"
#include "deploy/RemoveFromGame.h"
#include "platform/AtomicFile.h"
#include "platform/IsNpkFileName.h"
#include "selection/DeployedSet.h"
#include "selection/PatchSetFile.h"
#include "selection/ShareCode.h"
#include "toolkit/core/Events.h"
#include "toolkit/qt/SListView.h"
#include "toolkit/qt/SStatic.h"

namespace fs = std::filesystem;

namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The catalogue's name of a deployed patch, else its package's.
QString PatchName(const DeployedPatch& patch) { return Utf8(patch.title.empty() ? patch.package : patch.title); }

QString FileCount(size_t count) { return QStringLiteral("%1个NPK文件").arg(count); }

// The NPK files directly in `folder`.
size_t NpkFilesIn(const fs::path& folder) {
    size_t count = 0;
    std::error_code ec;
    // The error_code overloads keep this from throwing: a folder that cannot be opened counts as 0
    // files, and an error midway ends the loop with the count so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsNpkFileName(it->path().filename().string())) ++count;
    }
    return count;
}

// `name` goes into the sentences about the patch itself; the outcomes that concern the game or the
// record do not use it.
QString RemoveOutcomeText(const RemoveReport& report, const QString& name) {
    using Outcome = RemoveReport::Outcome;
    switch (report.outcome) {
        case Outcome::Removed: return QStringLiteral("已移除 %1，游戏文件已还原").arg(name);
        case Outcome::GameRunning: return QStringLiteral("游戏已经在运行，请关闭游戏重新尝试！");
        case Outcome::GameNotFound: return QStringLiteral("没有找到游戏目录，游戏中的文件未做改动");
        case Outcome::LedgerDamaged: return QStringLiteral("放置记录无法读写，未做改动：") + Utf8(report.error);
        case Outcome::NotDeployed: return QStringLiteral("%1 已不在放置记录中").arg(name);
        case Outcome::Incomplete:
            return QStringLiteral("%1 有文件在放入游戏后被改动或无法还原，这些文件保持原样").arg(name);
    }
    return {};
}

}  // namespace

// Clicks in the deployed list come back through the lambda into RunAction. The output list has no
// handler and needs none: its rows leave all button flags false.
CMyPatchesDlg::CMyPatchesDlg(Places places, ClearFlow clear, SetActions sets, UpdateFlow update)
    : soui::SHostDialog("LAYOUT:XML_DLG_MYPATCHES"),
      m_places(std::move(places)),
      m_clear(std::move(clear)),
      m_update(std::move(update)),
      m_sets(std::move(sets)),
      m_pDeployed(new CMyPatchesAdapter([this](int32_t id, MyPatchAction action) { RunAction(id, action); })),
      m_pOutput(new CMyPatchesAdapter(nullptr)) {}

// Pairs with the two `new` expressions of the constructor; the adapters are given up through
// Release, not deleted directly.
CMyPatchesDlg::~CMyPatchesDlg() {
    m_pDeployed->Release();
    m_pOutput->Release();
}

// A file covered by another patch counts as normal, because being overlaid is not damage; the
// overlap is told in the row's detail instead.
QString CMyPatchesDlg::StateText(DeployFileState state) {
    switch (state) {
        case DeployFileState::Intact:
        case DeployFileState::Covered: return QStringLiteral("正常");
        case DeployFileState::Missing: return QStringLiteral("文件缺失");
        case DeployFileState::Changed: return QStringLiteral("已被改动");
    }
    return {};
}

bool CMyPatchesDlg::OnInitDialog() {
    // The adapters are attached before Refresh, so the lists are already connected when SetRows
    // notifies.
    if (auto* list = FindChildByName2<soui::SListView>("lv_deployed")) list->SetAdapter(m_pDeployed);
    if (auto* list = FindChildByName2<soui::SListView>("lv_output")) list->SetAdapter(m_pOutput);
    SetWindowText(QStringLiteral("我的补丁"));
    Refresh();
    if (!m_places.updatesChecked) SetStatus(QStringLiteral("离线，无法检查更新"));
    return true;
}

const std::vector<MyPatchRow>& CMyPatchesDlg::DeployedRows() const { return m_pDeployed->Rows(); }

const std::vector<MyPatchRow>& CMyPatchesDlg::OutputRows() const { return m_pOutput->Rows(); }

QString CMyPatchesDlg::StatusText() const { return m_strStatus; }

// The text is kept in m_strStatus as well, so StatusText answers even if the layout has no
// "text_status".
void CMyPatchesDlg::SetStatus(const QString& text) {
    m_strStatus = text;
    if (auto* line = FindChildByName2<soui::SStatic>("text_status")) line->SetWindowText(text);
}

// Builds one row per patch in the deploy record. If the record cannot be read, the result is empty
// and the reason stands in the status line.
std::vector<MyPatchRow> CMyPatchesDlg::ReadDeployed() {
    std::vector<MyPatchRow> rows;
    std::vector<DeployedPatchStatus> patches;
    std::string error;
    if (!CGameDeployer(m_places.deployFolder, m_places.gameDir).Status(patches, error)) {
        SetStatus(QStringLiteral("放置记录无法读取：") + Utf8(error));
        return rows;
    }
    // Overlaps are recorded as tool ids; an id that is not among the patches just read is shown as
    // its number.
    auto nameOf = [&](int32_t id) {
        for (const DeployedPatchStatus& other : patches)
            if (other.patch.toolId == id) return PatchName(other.patch);
        return QString::number(id);
    };
    for (const DeployedPatchStatus& status : patches) {
        MyPatchRow row;
        row.toolId = status.patch.toolId;
        row.name = PatchName(status.patch);
        // The detail is assembled piece by piece: version "1.2" with 3 files gives "版本
        // 1.2，3个NPK文件，在 " and the folder, then one clause per overlapping patch. Without a version
        // the first piece is left out.
        row.detail = status.patch.version.empty() ? QString() : QStringLiteral("版本 %1，").arg(Utf8(status.patch.version));
        row.detail += FileCount(status.files.size()) + QStringLiteral("，在 ") +
                     QString::fromStdString(status.patch.imagePacks.string());
        for (int32_t id : status.coveredBy) row.detail += QStringLiteral("，被 %1 覆盖").arg(nameOf(id));
        for (int32_t id : status.covers) row.detail += QStringLiteral("，覆盖了 %1").arg(nameOf(id));
        const DeployFileState state = PatchStateOf(status);
        row.state = StateText(state);
        row.removable = true;
        // Covered files do not count here, in line with StateText, which calls them normal.
        row.repairable = state == DeployFileState::Missing || state == DeployFileState::Changed;
        row.rollbackable = !status.patch.previousFiles.empty();
        row.pinned = status.patch.pinned;
        row.raisable = !status.coveredBy.empty();
        // An update is reported only when both versions are known and differ. They are compared as
        // plain text for inequality, not for which is newer: "1.0" deployed and "1.1" in the
        // catalogue gives "有新版本 1.1", and so would the reverse with "1.0".
        auto known = m_places.catalogueVersions.find(status.patch.toolId);
        if (known != m_places.catalogueVersions.end() && !known->second.empty() && !status.patch.version.empty() &&
            known->second != status.patch.version) {
            // A pinned patch still tells of the other version in its state, but gets no update
            // button and is passed over by UpdateAll.
            row.updatable = !status.patch.pinned;
            // Damage takes precedence in the state text: a patch with missing or changed files
            // keeps that message even when another version exists.
            if (!row.repairable) row.state = QStringLiteral("有新版本 %1").arg(Utf8(known->second));
        }
        if (status.patch.pinned) row.detail += QStringLiteral("，已固定版本");
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<MyPatchRow> CMyPatchesDlg::ReadOutput() const {
    std::vector<MyPatchRow> rows;
    std::error_code ec;
    for (fs::directory_iterator it(m_places.outputDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Loose files in the output directory are passed over; each folder makes one row, even
        // with 0 NPK files in it.
        if (!it->is_directory(typeError)) continue;
        MyPatchRow row;
        row.name = QString::fromStdString(it->path().filename().string());
        row.detail = FileCount(NpkFilesIn(it->path()));
        rows.push_back(std::move(row));
    }
    // Directory iteration has no defined order, so sorting keeps the list from shuffling between
    // refreshes.
    std::sort(rows.begin(), rows.end(), [](const MyPatchRow& a, const MyPatchRow& b) { return a.name < b.name; });
    return rows;
}

// The rows must be in place before the last line, which shows the "nothing deployed" text
// according to DeployedRows().
void CMyPatchesDlg::Refresh() {
    m_pDeployed->SetRows(ReadDeployed());
    m_pOutput->SetRows(ReadOutput());
    if (auto* none = FindChildByName2<soui::SStatic>("text_nodeployed")) none->SetVisible(DeployedRows().empty());
}

// The name is looked up before the removal, since the row may be gone after Refresh; an id without
// a row is named by its number.
void CMyPatchesDlg::RemovePatch(int32_t toolId) {
    QString name = QString::number(toolId);
    for (const MyPatchRow& row : DeployedRows())
        if (row.toolId == toolId) name = row.name;
    const RemoveReport report = RemoveFromGame({toolId}, false, m_places.gameDir, m_places.deployFolder);
    Refresh();
    SetStatus(RemoveOutcomeText(report, name));
}

// Handles a click on a deployed row. Removal and update leave early; the remaining actions set
// `done`, `text` and `error`, which the last two lines turn into a fresh list and a status
// message.
void CMyPatchesDlg::RunAction(int32_t toolId, MyPatchAction action) {
    QString name = QString::number(toolId);
    bool pinned = false;
    for (const MyPatchRow& row : DeployedRows())
        if (row.toolId == toolId) {
            name = row.name;
            // Taken from the row on show, so the pin action flips the state the player saw when
            // clicking.
            pinned = row.pinned;
        }
    if (action == MyPatchAction::Remove) return RemovePatch(toolId);
    if (action == MyPatchAction::Update) {
        // The owner's apply flow installs the new version once this window is closed.
        if (m_update) m_update({toolId});
        EndDialog(IDCANCEL_CODE);
        return;
    }
    CGameDeployer deployer(m_places.deployFolder, m_places.gameDir);
    std::string error;
    bool done = false;
    QString text;
    // Pinning comes ahead of the game check and so works while the game is running. Repair,
    // rollback and raising are reached only when CheckGameForChange returns None.
    if (action == MyPatchAction::Pin) {
        done = deployer.SetPinned(toolId, !pinned, error);
        text = pinned ? QStringLiteral("已取消固定 %1").arg(name) : QStringLiteral("已固定 %1 的版本，全部更新时保持不变").arg(name);
    } else if (const GameRefusal refusal = CheckGameForChange(m_places.gameDir); refusal != GameRefusal::None) {
        error = GameRefusalText(refusal);
        text = refusal == GameRefusal::GameRunning ? QStringLiteral("游戏已经在运行，请关闭游戏重新尝试！")
                                                   : QStringLiteral("没有找到游戏目录，游戏中的文件未做改动");
        Refresh();
        SetStatus(text);
        return;
    } else if (action == MyPatchAction::Repair) {
        std::vector<RepairedFile> repaired;
        done = deployer.Repair({toolId}, repaired, error);
        text = QStringLiteral("已修复 %1").arg(name);
    } else if (action == MyPatchAction::Rollback) {
        done = deployer.Rollback(toolId, error);
        text = QStringLiteral("已回退 %1 到上一个版本").arg(name);
    } else if (action == MyPatchAction::Raise) {
        std::vector<std::string> raised;
        done = deployer.Prefer(toolId, raised, error);
        text = QStringLiteral("%1 已置顶").arg(name);
    }
    Refresh();
    // The + binds more tightly than the conditional, so the error is appended to the failure
    // sentence only; a success shows `text` alone.
    SetStatus(done ? text : QStringLiteral("%1 未能完成：").arg(name) + Utf8(error));
}

// Works from the rows of the last Refresh. Pinned patches are left out because their `updatable`
// is false.
void CMyPatchesDlg::UpdateAll() {
    std::vector<int32_t> ids;
    for (const MyPatchRow& row : DeployedRows())
        if (row.updatable) ids.push_back(row.toolId);
    if (ids.empty()) {
        // No updatable rows can mean two things: everything matches the catalogue, or the versions
        // were never checked. The message keeps them apart.
        SetStatus(m_places.updatesChecked ? QStringLiteral("所有补丁都是最新版本") : QStringLiteral("离线，无法检查更新"));
        return;
    }
    // The ids are handed over before the dialog ends, and the result is the same as for the close
    // button.
    if (m_update) m_update(ids);
    EndDialog(IDCANCEL_CODE);
}

// Reads the deployed patches as a set to share or save. On false the status line already says why
// and `set` is unchanged, so callers simply return.
bool CMyPatchesDlg::ReadSet(PatchSet& set) {
    DeployedSet deployed;
    std::string error;
    if (!ReadDeployedSet(m_places.deployFolder, m_places.gameDir, deployed, error)) {
        SetStatus(QStringLiteral("放置记录无法读取：") + Utf8(error));
        return false;
    }
    // Only empty names are filled in from the catalogue; names that came with the record stay.
    // This precedes the check below, so the filled-in names are checked as well.
    if (m_sets.catalogueName)
        for (SetPatch& patch : deployed.set.patches)
            if (patch.name.empty()) patch.name = FitSetName(m_sets.catalogueName(patch.id));
    if (!PatchSetProblem(deployed.set).empty()) {
        SetStatus(QStringLiteral("放置记录中的补丁无法分享：") + Utf8(PatchSetProblem(deployed.set)));
        return false;
    }
    set = std::move(deployed.set);
    return true;
}

void CMyPatchesDlg::ShareSet() {
    PatchSet set;
    if (!ReadSet(set)) return;
    if (set.patches.empty()) {
        SetStatus(QStringLiteral("游戏中还没有放入补丁，没有可分享的组合"));
        return;
    }
    // Kept in a member, so the code does not depend on a clipboard being available.
    m_strShareCode = QString::fromStdString(EncodeShareCode(set));
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(m_strShareCode);
    SetStatus(QStringLiteral("分享码已复制到剪贴板（%1个补丁），发给好友即可导入").arg(set.patches.size()));
}

void CMyPatchesDlg::SaveSetFile() {
    PatchSet set;
    if (!ReadSet(set)) return;
    // Asked only after the set has been read, so no file choice is offered when there is nothing
    // valid to write. An empty answer ends quietly, with the status line as it was.
    const QString file = m_sets.chooseSaveFile ? m_sets.chooseSaveFile() : QString();
    if (file.isEmpty()) return;
    // The mode is octal: the owner may read and write the file, others may only read it.
    if (!platform::WriteFileAtomically(file.toStdString(), WritePatchSetFile(set), 0644)) {
        SetStatus(QStringLiteral("无法保存补丁组合文件：") + file);
        return;
    }
    SetStatus(QStringLiteral("已保存补丁组合（%1个补丁）：").arg(set.patches.size()) + file);
}

// Reads the lists again whatever the clear flow did, since its outcome is not reported back here.
void CMyPatchesDlg::OnBtnClear() {
    if (m_clear) m_clear();
    Refresh();
}

bool CMyPatchesDlg::_HandleEvent(soui::EventArgs* evt) {
    if (evt->GetID() == soui::EVT_CMD) {
        if (evt->nameFrom == "btn_close") {
            EndDialog(IDCANCEL_CODE);
            return true;
        }
        if (evt->nameFrom == "btn_share") {
            ShareSet();
            return true;
        }
        if (evt->nameFrom == "btn_save_set") {
            SaveSetFile();
            return true;
        }
        if (evt->nameFrom == "btn_import") {
            // Only a true result from the import closes the window, with OK. If it is false or the
            // callback is unset, the window stays open and the lists are read again.
            if (m_sets.importSet && m_sets.importSet()) EndDialog(IDOK_CODE);
            else Refresh();
            return true;
        }
        if (evt->nameFrom == "btn_clear_all") {
            OnBtnClear();
            return true;
        }
        if (evt->nameFrom == "btn_update_all") {
            UpdateAll();
            return true;
        }
    }
    return soui::SHostDialog::_HandleEvent(evt);
}
