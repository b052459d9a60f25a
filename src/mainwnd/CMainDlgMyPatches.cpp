// The main window's "我的补丁": what the program put where, with undo.
#include "mainwnd/CMainDlg.h"

void CMainDlg::OnBtnMyPatches() {}
