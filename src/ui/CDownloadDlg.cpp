#include "ui/CDownloadDlg.h"

#include <QString>

#include "toolkit/core/Events.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SStatic.h"

CDownloadDlg::CDownloadDlg(IDownloadDlgCallback* callback)
    : soui::SHostWnd("LAYOUT:XML_DOWNLOADWND"), m_installer(callback, this) {}

CDownloadDlg::CDownloadDlg(IDownloadDlgCallback* callback, CDownloadModule& engine)
    : soui::SHostWnd("LAYOUT:XML_DOWNLOADWND"), m_installer(callback, this, engine) {}

bool CDownloadDlg::OnInitDialog() {
    // Named for the window manager's lists (the layout's title is empty).
    SetWindowText(QStringLiteral("正在下载"));
    m_pTextProgress = FindChildByName2<soui::SStatic>("text_progress");
    m_pProgDownload = FindChildByName2<soui::SProgress>("prog_download");
    return true;
}

bool CDownloadDlg::_HandleEvent(soui::EventArgs* evt) {
    if (evt->GetID() == soui::EVT_CMD) {
        if (evt->nameFrom == "btn_cancel") {
            m_installer.OnCancelClicked();
            return true;
        }
        if (evt->nameFrom == "btn_download_close") {
            m_installer.OnCloseClicked();
            return true;
        }
    }
    return soui::SHostWnd::_HandleEvent(evt);
}

void CDownloadDlg::SetStatusText(const std::u16string& text) {
    if (m_pTextProgress)
        m_pTextProgress->SetWindowText(QString::fromStdU16String(text));
}

void CDownloadDlg::SetProgressValue(int32_t percent, bool lookUpAgain) {
    if (lookUpAgain)
        m_pProgDownload = FindChildByName2<soui::SProgress>("prog_download");
    if (m_pProgDownload)
        m_pProgDownload->SetValue(percent);
}
