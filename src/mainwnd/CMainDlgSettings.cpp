// The main window's "设置": the settings dialog, from the caption and the tray menu.
#include "mainwnd/CMainDlg.h"

void CMainDlg::OnBtnSettings() {}
