// The main window's "我的补丁": what the program put where, with undo.
#include "state/CAppData.h"
#include "deploy/DeployAfterInstall.h"
#include "mainwnd/CMainDlg.h"
#include "platform/NativePath.h"
#include "ui/CMyPatchesDlg.h"

void CMainDlg::OnBtnMyPatches() {
    const CAppData& app = CAppData::GetInstance();
    // Without a known game the ledger is still listed, and nothing is taken out.
    CMyPatchesDlg::Places places{app.m_strGameDir.empty() ? std::filesystem::path() : NativePath(app.m_strGameDir),
                                 NativePath(app.m_strDnfModDir), DeployDataFolder()};
    CMyPatchesDlg dlg(std::move(places), [this] { ClearAppliedPatches(); });
    dlg.DoModal(this);
}
