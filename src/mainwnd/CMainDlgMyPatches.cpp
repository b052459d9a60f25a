// The main window's "我的补丁": what the program put where, with undo, repair,
// updates and rollback; the quiet check of the deployed patches at start; and
// the overlap question before an install is placed in the game.
#include <QFileDialog>
#include <QPointer>
#include <cjson/cJSON.h>

#include "state/CAppData.h"
#include "deploy/DeployAfterInstall.h"
#include "deploy/DeployStateText.h"
#include "download/CDownloadModule.h"
#include "download/CatalogueAnswer.h"
#include "mainwnd/CCatalogueWorker.h"
#include "mainwnd/CMainDlg.h"
#include "platform/NativePath.h"
#include "platform/TextCodec.h"
#include "ui/CMessageDlg.h"
#include "ui/CMyPatchesDlg.h"

namespace fs = std::filesystem;

namespace {

// The package versions of an answer to the package request, without touching
// the state store's package map (an apply may be using it).
std::map<int32_t, std::string> VersionsIn(const CatalogueReply& reply) {
    std::map<int32_t, std::string> versions;
    if (reply.rc != 0) return versions;
    CatalogueAnswer answer(reply.body);
    if (!answer) return versions;
    CatalogueAnswer::ForEach(cJSON_GetObjectItem(answer.data(), "pluginInfos"), [&](const cJSON* item) {
        PluginInfo plugin = PluginInfo::FromJson(item);
        versions[plugin.toolInfoId] = plugin.version;
    });
    return versions;
}

// The package request for `ids`, built as the apply flow builds it, with the
// package map left as it was.
CatalogueRequest VersionRequest(const std::vector<int32_t>& ids) {
    std::string joined;
    for (int32_t id : ids) joined += (joined.empty() ? "" : ",") + std::to_string(id);
    CAppData& app = CAppData::GetInstance();
    std::map<int32_t, PluginInfo> packages;
    {
        auto guard = app.LockPluginInfo();
        packages = app.m_mapPluginInfo;
    }
    CatalogueRequest request = CDownloadModule::StartGameDataRequest(joined);
    auto guard = app.LockPluginInfo();
    app.m_mapPluginInfo = std::move(packages);
    return request;
}

}  // namespace

void CMainDlg::OnBtnMyPatches() {
    const CAppData& app = CAppData::GetInstance();
    // Without a known game the ledger is still listed, and nothing is taken out.
    CMyPatchesDlg::Places places{app.m_strGameDir.empty() ? std::filesystem::path() : NativePath(app.m_strGameDir),
                                 NativePath(app.m_strDnfModDir), DeployDataFolder(), m_mapCatalogueVersions,
                                 m_bUpdatesChecked};
    CMyPatchesDlg::SetActions sets;
    sets.catalogueName = [](int32_t id) {
        const auto& tools = CAppData::GetInstance().m_mapTileTools;
        auto it = tools.find(id);
        return it == tools.end() ? std::string() : platform::WideToUtf8(platform::AnsiToWide(it->second.toolName));
    };
    sets.chooseSaveFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存补丁组合"), QStringLiteral("补丁组合.json"),
                                            QStringLiteral("补丁组合 (*.json)"));
    };
    CMyPatchesDlg* shown = nullptr;
    sets.importSet = [this, &shown] { return RunImportDialog(shown); };
    std::vector<int32_t> toUpdate;
    CMyPatchesDlg dlg(std::move(places), [this] { ClearAppliedPatches(); }, std::move(sets),
                      [&toUpdate](const std::vector<int32_t>& ids) { toUpdate = ids; });
    shown = &dlg;
    dlg.DoModal(this);
    StartPatchCheck();
    if (toUpdate.empty()) return;
    // The apply flow installs the new versions; placed over the deployed ones they are an update.
    m_bDeployNextInstall = true;
    RequestPackages(toUpdate);
}

bool CMainDlg::ConfirmOverlaps(const std::vector<int32_t>& delivered) {
    const std::vector<NamedOverlap> overlaps = OverlapsOfDeploy(delivered);
    if (overlaps.empty()) return true;
    // In the words and the shape of the conflict warning: go on, or stop.
    QString text = QStringLiteral("以下文件被多个补丁同时替换：");
    for (const NamedOverlap& overlap : overlaps) {
        QStringList names;
        for (const std::string& name : overlap.names) names << QString::fromStdString(name);
        text += QStringLiteral("\n") + QString::fromStdString(overlap.file) + QStringLiteral("：") +
                names.join(QStringLiteral(" → "));
    }
    text += QStringLiteral("\n继续则本次应用的补丁在最上层，是否继续？");
    CMessageDlg question(text, 4);
    return question.DoModal(this) == CMessageDlg::kResultSure;
}

void CMainDlg::StartPatchCheck() {
    const CAppData& app = CAppData::GetInstance();
    // The ledger is trusted only for the current game's ImagePacks2.
    if (app.m_strGameDir.empty()) return;
    if (m_patchCheck.joinable()) {
        m_patchCheck.request_stop();
        m_patchCheck.join();
    }
    const fs::path game = NativePath(app.m_strGameDir), data = DeployDataFolder();
    QPointer<CMainDlg> self(this);
    m_patchCheck = std::jthread([self, game, data](std::stop_token stop) {
        std::vector<DeployedPatchStatus> patches;
        std::string error;
        if (!CGameDeployer(data, game).Status(patches, error, true) || stop.stop_requested()) return;
        std::vector<PatchCheckEntry> entries;
        for (const DeployedPatchStatus& status : patches) {
            const DeployFileState state = PatchStateOf(status);
            entries.push_back({status.patch.toolId, status.patch.version, status.patch.pinned,
                               state == DeployFileState::Missing || state == DeployFileState::Changed});
        }
        QMetaObject::invokeMethod(
            self.data(), [self, entries] { if (self) self->OnPatchVerified(entries); }, Qt::QueuedConnection);
    });
}

void CMainDlg::OnPatchVerified(const std::vector<PatchCheckEntry>& patches) {
    m_vecCheckedPatches = patches;
    ShowPatchAttention();
    if (patches.empty() || !m_pCatalogue) return;
    std::vector<int32_t> ids;
    for (const PatchCheckEntry& patch : patches) ids.push_back(patch.toolId);
    // Asked of the service itself: what the catalogue holds now, never a kept answer.
    m_pCatalogue->PostFetch(
        CCatalogueWorker::kInOrder,
        [request = VersionRequest(ids)](CHttpClient& client) { return CDownloadModule::PostCatalogue(client, request); },
        [this](const CatalogueReply& reply) {
            m_mapCatalogueVersions = VersionsIn(reply);
            m_bUpdatesChecked = reply.rc == 0 && CatalogueAnswer(reply.body);
            ShowPatchAttention();
        });
}

void CMainDlg::ShowPatchAttention() {
    int count = 0;
    for (const PatchCheckEntry& patch : m_vecCheckedPatches) {
        auto known = m_mapCatalogueVersions.find(patch.toolId);
        const bool update = known != m_mapCatalogueVersions.end() && !known->second.empty() && !patch.version.empty() &&
                            known->second != patch.version && !patch.pinned;
        if (patch.broken || update) ++count;
    }
    soui::SWindow* button = FindChildByName("btn_mypatches");
    if (!button) return;
    button->SetWindowText(count ? QStringLiteral("我的补丁(%1)").arg(count) : QStringLiteral("我的补丁"));
}
