// The main window's "我的补丁": what the program put where, with undo.
#include <QFileDialog>

#include "state/CAppData.h"
#include "deploy/DeployAfterInstall.h"
#include "mainwnd/CMainDlg.h"
#include "platform/NativePath.h"
#include "platform/TextCodec.h"
#include "ui/CMyPatchesDlg.h"

void CMainDlg::OnBtnMyPatches() {
    const CAppData& app = CAppData::GetInstance();
    // Without a known game the ledger is still listed, and nothing is taken out.
    CMyPatchesDlg::Places places{app.m_strGameDir.empty() ? std::filesystem::path() : NativePath(app.m_strGameDir),
                                 NativePath(app.m_strDnfModDir), DeployDataFolder()};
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
    CMyPatchesDlg dlg(std::move(places), [this] { ClearAppliedPatches(); }, std::move(sets));
    shown = &dlg;
    dlg.DoModal(this);
}
