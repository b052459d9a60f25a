// The main window's clear action: after a confirmation, removes the program's
// patch files ("!!!KZ_*.NPK") from the game's ImagePacks2 folder.
#include <QString>

#include "state/CAppData.h"
#include "deploy/DeployAfterInstall.h"
#include "deploy/ClearPatchFiles.h"
#include "platform/DebugOutput.h"
#include "platform/NativePath.h"
#include "mainwnd/CMainDlg.h"
#include "report/ReportEvents.h"
#include "ui/CMessageDlg.h"

void CMainDlg::ClearAppliedPatches() {
    ReportClick(1008);
    CMessageDlg confirm(QStringLiteral("该操作将会清除本地所有已应用的Tamsel插件，是否继续！"), 2);
    if (confirm.DoModal(this) != CMessageDlg::kResultSure) {
        ReportClick(1010);
        return;
    }
    ReportClick(1009);
    const std::u16string& gameDir = CAppData::GetInstance().m_strGameDir;
    if (!gameDir.empty()) {
        // Files that cannot be deleted are skipped; the user is told the same either way.
        ClearResult result = ClearPatchFiles(NativePath(gameDir), true, DeployDataFolder());
        // No ImagePacks2 takes the path of a game that was not found: nothing searched, no clear report.
        if (result.folder != ClearResult::Folder::Found) platform::OutputDebugStringA("clear: " + result.folderError);
        else if (result.npkFiles > 0) ReportClearDone();
    }
    CMessageDlg done(QStringLiteral("Tamsel补丁已经全部清除！"), 3);
    done.DoModal(this);
}
