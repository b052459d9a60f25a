// The main window's side of taking a patch set over: the plan for the import
// dialog, then the package request, the download window and the deploy in the
// set's order, as the command line's import does.
#include <QFileDialog>
#include <set>

#include "state/CAppData.h"
#include "cache/AnswerFallBack.h"
#include "cache/CAnswerCache.h"
#include "deploy/DeployAfterInstall.h"
#include "download/CDownloadModule.h"
#include "download/CPackageStore.h"
#include "env/IsProcessRunning.h"
#include "mainwnd/CCatalogueWorker.h"
#include "mainwnd/CMainDlg.h"
#include "platform/NativePath.h"
#include "toolkit/qt/QtConvert.h"
#include "platform/TextCodec.h"
#include "selection/ImportSteps.h"
#include "ui/CImportSetDlg.h"
#include "ui/CKZWarningDlg.h"
#include "ui/CMessageDlg.h"

namespace fs = std::filesystem;

// Carries one import from the dialog to the final message. RunImportDialog creates it, and its
// plan callback fills `deployed` and `plan`. ContinueImport plans again and adds `sequence` and
// `delivery` once the package request is answered, and FinishImport deploys from it. While
// m_pPendingImport points to one, package answers and the end of the download window belong to the
// import instead of the normal apply.
struct PendingImport {
    PatchSet set;
    fs::path gameDir;
    DeployedSet deployed;
    ImportPlan plan;
    std::vector<int32_t> sequence;
    DeliveryList delivery;
};

namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// An empty path stands for "no game known"; RunImportDialog refuses to go on with it.
fs::path GameFolder() {
    const std::u16string& dir = CAppData::GetInstance().m_strGameDir;
    return dir.empty() ? fs::path() : NativePath(dir);
}

// Every id of the set and of the game, for one package request.
std::vector<int32_t> AllIds(const DeployedSet& deployed, const PatchSet& set) {
    // The set's ids come first, then the deployed ones the set lacks: a set of {3, 7} over a
    // deployed {7, 9} gives {3, 7, 9}.
    std::vector<int32_t> ids;
    for (const SetPatch& patch : set.patches) ids.push_back(patch.id);
    for (const SetPatch& patch : deployed.set.patches)
        if (!set.Find(patch.id)) ids.push_back(patch.id);
    return ids;
}

// The package records of `ids` the window holds: the last answer's, else the
// answer cache's last record of each.
std::map<int32_t, PluginInfo> KnownPackages(CAnswerCache* cache, const std::vector<int32_t>& ids) {
    CAppData& app = CAppData::GetInstance();
    std::map<int32_t, PluginInfo> packages;
    {
        // The lock covers only the reads of the shared map and is released before the answer cache
        // is asked.
        auto guard = app.LockPluginInfo();
        for (int32_t id : ids)
            if (auto it = app.m_mapPluginInfo.find(id); it != app.m_mapPluginInfo.end()) packages[id] = it->second;
    }
    // The cache only fills gaps, so a record from the last answer wins over a kept one. An id
    // found in neither place has no entry in the result.
    if (cache)
        for (int32_t id : ids)
            if (!packages.count(id))
                if (auto kept = KeptPackage(*cache, id)) packages[id] = *kept;
    return packages;
}

// Plans the import of `pending.set` over what the ledger holds now, with the
// package records the window holds; `packages` gets them.
bool PlanPending(PendingImport& pending, CAnswerCache* cache, std::map<int32_t, PluginInfo>& packages, QString& error) {
    std::string why;
    // The ledger is read anew on each call, so a plan never rests on an earlier reading. On
    // failure `error` is set and `packages` and the plan stay as they were.
    if (!ReadDeployedSet(DeployDataFolder(), pending.gameDir, pending.deployed, why)) {
        error = QStringLiteral("放置记录无法读取：") + Utf8(why);
        return false;
    }
    packages = KnownPackages(cache, AllIds(pending.deployed, pending.set));
    CAppData& app = CAppData::GetInstance();
    NameDeployedPatches(pending.deployed, app.m_mapTileTools);
    const CPackageStore store(app.m_strModDir, app.m_strDnfModDir);
    pending.plan = PlanImport(
        GatherImportInputs(pending.deployed, pending.set, false, app.m_mapTileTools, packages, store, app.m_strModDir));
    return true;
}

QString IdNames(const ImportPlan& plan, const std::vector<int32_t>& ids) {
    QStringList names;
    for (int32_t id : ids) {
        // The number stands in when the plan has no such patch or the patch has no name, so every
        // id shows up in the message.
        QString name = QString::number(id);
        for (const PlannedPatch& patch : plan.patches)
            if (patch.id == id && !patch.name.empty()) name = Utf8(patch.name);
        names << name;
    }
    return names.join(QStringLiteral("、"));
}

}  // namespace

bool CMainDlg::RunImportDialog(QWidget* owner) {
    // Planning takes patch names and tools from this map, so an import cannot start before the
    // catalogue has filled it.
    if (CAppData::GetInstance().m_mapTileTools.empty()) {
        CMessageDlg wait(QStringLiteral("补丁列表还没有加载完成，请稍后再导入"), 7);
        wait.DoModal(owner ? owner : this);
        return false;
    }
    auto pending = std::make_shared<PendingImport>();
    pending->gameDir = GameFolder();
    CAnswerCache* cache = m_pCatalogue ? m_pCatalogue->answerCache() : nullptr;
    // The callbacks capture locals by reference. That holds because `dlg` is declared after them
    // and is gone before they are. The package records gathered for a preview are dropped;
    // ContinueImport gathers them again after the request.
    CImportSetDlg dlg(
        [&](const PatchSet& set, ImportPlan& plan, QString& error) {
            pending->set = set;
            std::map<int32_t, PluginInfo> packages;
            if (!PlanPending(*pending, cache, packages, error)) return false;
            plan = pending->plan;
            return true;
        },
        [owner, this] {
            return QFileDialog::getOpenFileName(owner ? owner : this, QStringLiteral("选择补丁组合文件"), QString(),
                                                QStringLiteral("补丁组合 (*.json *.txt);;所有文件 (*)"));
        });
    if (dlg.DoModal(owner ? owner : this) != CImportSetDlg::kApplied || !dlg.HasPlan()) return false;
    // Checked after the dialog and before m_pPendingImport is set, so returning here leaves no
    // import behind to catch a later package answer.
    if (IsProcessRunning(u"DNF.exe")) {
        CKZWarningDlg toast(soui::ToCRect(frameGeometry()), QStringLiteral("游戏已经在运行，请关闭游戏重新尝试！"), 400, 50);
        toast.Run(owner ? owner : this);
        return false;
    }
    if (pending->gameDir.empty()) {
        CMessageDlg lost(QStringLiteral("没有找到游戏目录，无法导入补丁组合"), 7);
        lost.DoModal(owner ? owner : this);
        return false;
    }
    pending->set = dlg.Set();
    // Must be set before the request: OnPackagesAnswer tells an import from a normal apply by this
    // pointer alone.
    m_pPendingImport = pending;
    RequestPackages(AllIds(pending->deployed, pending->set));
    return true;
}

// The reply is not looked at: OnPackagesAnswer has already read it, and the plan is built from the
// records now held, with the cache filling in. An offline answer therefore takes the same path.
// m_pPendingImport must be set on entry.
void CMainDlg::ContinueImport(const CatalogueReply&) {
    PendingImport& pending = *m_pPendingImport;
    CAnswerCache* cache = m_pCatalogue ? m_pCatalogue->answerCache() : nullptr;
    QString error;
    std::map<int32_t, PluginInfo> packages;
    if (!PlanPending(pending, cache, packages, error)) {
        // Destroys the object `pending` refers to, so nothing may use that reference afterwards;
        // `error` is a separate local.
        m_pPendingImport.reset();
        CMessageDlg failed(error, 7);
        failed.DoModal(this);
        return;
    }
    pending.sequence = DeploySequence(pending.plan, pending.deployed.set);
    CAppData& app = CAppData::GetInstance();
    const CPackageStore store(app.m_strModDir, app.m_strDnfModDir);
    pending.delivery = PackagesToDeliver(pending.plan, pending.sequence, packages, pending.deployed, store);
    // Ids that cannot be moved are not deployed, only named at the end. The erase keeps the order
    // of the rest, which is the deploy order: {4, 6, 9} without 6 becomes {4, 9}.
    for (int32_t id : pending.delivery.unmovable)
        pending.sequence.erase(std::remove(pending.sequence.begin(), pending.sequence.end(), id), pending.sequence.end());
    {
        // The map is replaced, not merged, so it holds just the packages this import has to
        // deliver when the download window starts.
        auto guard = app.LockPluginInfo();
        app.m_mapPluginInfo = pending.delivery.packages;
    }
    // With nothing to deliver, an empty delivered list leaves nothing undelivered, so FinishImport
    // goes straight to the deploy.
    if (pending.delivery.packages.empty()) {
        FinishImport({});
        return;
    }
    StartDownloadDlg();
}

void CMainDlg::FinishImport(const std::vector<int32_t>& delivered) {
    // Taking the pointer out first ends the import on every path below: a second call returns at
    // the null check, and later package answers go to the normal apply.
    const std::shared_ptr<PendingImport> pending = std::move(m_pPendingImport);
    if (!pending) return;
    std::vector<int32_t> undelivered;
    const std::set<int32_t> got(delivered.begin(), delivered.end());
    // Compares what was asked for with what came: packages {5, 8} with only 5 delivered leave {8},
    // and the import stops before DeployImport. A cancelled download arrives with an empty list
    // and stops the same way.
    for (const auto& [id, plugin] : pending->delivery.packages)
        if (!got.count(id)) undelivered.push_back(id);
    // A package that could not be had leaves the game as it was.
    if (!undelivered.empty()) {
        CMessageDlg failed(QStringLiteral("有补丁没能下载，游戏中的文件未做改动：") + IdNames(pending->plan, undelivered), 7);
        failed.DoModal(this);
        return;
    }
    const ImportOutcome outcome =
        DeployImport(pending->plan, pending->sequence, pending->delivery.packages, undelivered,
                     CAppData::GetInstance().m_strDnfModDir, pending->gameDir, DeployDataFolder());
    // One message gathers the whole result: success or the failed patches first, then a line for
    // each skipped patch and each differing version, then the patches whose order could not be
    // changed.
    QStringList lines;
    if (outcome.failed.empty()) lines << QStringLiteral("补丁组合已导入，重新进入游戏即可生效");
    else lines << QStringLiteral("有补丁没能导入：") + IdNames(pending->plan, outcome.failed);
    for (const SetPatch& patch : pending->plan.missing)
        lines << QStringLiteral("已跳过（补丁库中已没有）：") + Utf8(patch.name.empty() ? std::to_string(patch.id) : patch.name);
    for (const PlannedPatch& patch : pending->plan.patches)
        if (patch.VersionDiffers())
            lines << QStringLiteral("%1 使用了版本 %2（分享的是 %3）")
                         .arg(Utf8(patch.name), Utf8(patch.version), Utf8(patch.wantedVersion));
    if (!pending->delivery.unmovable.empty())
        lines << QStringLiteral("无法调整覆盖顺序：") + IdNames(pending->plan, pending->delivery.unmovable);
    CMessageDlg done(lines.join(QLatin1Char('\n')), 7);
    done.DoModal(this);
}
