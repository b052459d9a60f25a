/*
 * Shows a download's status text, percentage and byte line, and hands its two buttons to
 * m_installer. Progress events from the notify centre pass through OnEngineEvent to m_rate, whose
 * line becomes the byte text. The control pointers are filled in OnInitDialog, so the setters skip
 * a control that is not there.
 */
#include "ui/CDownloadDlg.h"

#include <QElapsedTimer>
#include <QString>

#include "download/EventKZDownFileProgress.h"
#include "toolkit/core/Events.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SStatic.h"

namespace {

// Milliseconds since the first call, which starts the clock and returns about 0; only differences
// between values carry meaning.
int64_t SteadyMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

}  // namespace

CDownloadDlg::CDownloadDlg(IDownloadDlgCallback* callback)
    : soui::SHostWnd("LAYOUT:XML_DOWNLOADWND"), m_installer(callback, this) {
    Subscribe();
}

CDownloadDlg::CDownloadDlg(IDownloadDlgCallback* callback, CDownloadModule& engine)
    : soui::SHostWnd("LAYOUT:XML_DOWNLOADWND"), m_installer(callback, this, engine) {
    Subscribe();
}

// The notify centre's subscriber refers to this object, so it is withdrawn here, named by the same
// event, method and object as in Subscribe.
CDownloadDlg::~CDownloadDlg() {
    soui::SNotifyCenter::getSingleton().unsubscribeEvent(EventKZDownFileProgress::EventID,
                                                         soui::Subscriber(&CDownloadDlg::OnEngineEvent, this));
}

void CDownloadDlg::Subscribe() {
    auto& center = soui::SNotifyCenter::getSingleton();
    center.addEvent<EventKZDownFileProgress>();
    center.subscribeEvent(EventKZDownFileProgress::EventID, soui::Subscriber(&CDownloadDlg::OnEngineEvent, this));
}

bool CDownloadDlg::OnEngineEvent(soui::EventArgs* e) {
    if (auto* progress = dynamic_cast<EventKZDownFileProgress*>(e))
        OnDownloadBytes(progress->nBytesNow, progress->nBytesTotal, SteadyMs());
    // False leaves the event unhandled, even when its bytes were used here.
    return false;
}

void CDownloadDlg::OnDownloadBytes(int64_t now, int64_t total, int64_t atMs) {
    // The sample is recorded even before the text control exists, so the first line shown already
    // builds on earlier samples.
    m_rate.Add(now, total, atMs);
    if (m_pTextBytes) m_pTextBytes->SetWindowText(QString::fromStdString(m_rate.Line()));
}

bool CDownloadDlg::OnInitDialog() {
    // Named for the window manager's lists (the layout's title is empty).
    SetWindowText(QStringLiteral("正在下载"));
    m_pTextProgress = FindChildByName2<soui::SStatic>("text_progress");
    m_pProgDownload = FindChildByName2<soui::SProgress>("prog_download");
    m_pTextBytes = FindChildByName2<soui::SStatic>("text_bytes");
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
    // Replaces the cached pointer, with null if the lookup fails; the value is then dropped.
    if (lookUpAgain)
        m_pProgDownload = FindChildByName2<soui::SProgress>("prog_download");
    if (m_pProgDownload)
        m_pProgDownload->SetValue(percent);
}
