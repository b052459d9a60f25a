/*
 * Shows how an install's downloads are going and passes the dialog's buttons to m_installer.
 * Engine events reach OnEngineEvent through the notify center; those of the current install update
 * m_set, and ShowSet writes its state into two text controls. SetStatusText and SetProgressValue
 * fill the other two controls. OnInitDialog looks the controls up, and a text that arrives while
 * its control is null is dropped, though m_set keeps its counts for the next ShowSet.
 */
#include "ui/CDownloadDlg.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "download/EventKZDownFileProgress.h"
#include "download/EventKZDownloadFailure.h"
#include "platform/TextCodec.h"
#include "state/CAppData.h"
#include "toolkit/core/Events.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SStatic.h"

namespace {

int64_t SteadyMs() {
    // The clock starts at the first call, so only the difference between two results means
    // something. It doesn't follow changes of the system's time of day.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

// The most packages the flight line names; the rest are counted.
constexpr size_t kFlightsNamed = 3;

// Builds its own string from the map entry while the guard is held, so the caller needs no lock.
// An id that isn't in the map is shown as its number.
QString PackageName(int32_t id) {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    auto it = app.m_mapPluginInfo.find(id);
    if (it == app.m_mapPluginInfo.end()) return QString::number(id);
    return QString::fromStdU16String(platform::AnsiToWide(it->second.name));
}

size_t PackageCount() {
    CAppData& app = CAppData::GetInstance();
    auto guard = app.LockPluginInfo();
    return app.m_mapPluginInfo.size();
}

}  // namespace

CDownloadDlg::CDownloadDlg(IDownloadDlgCallback* callback)
    : soui::SHostWnd("LAYOUT:XML_DOWNLOADWND"), m_installer(callback, this) {
    // Subscribing waits for the constructor body because OnEngineEvent uses m_set and m_installer,
    // which are both built by then.
    Subscribe();
}

CDownloadDlg::CDownloadDlg(IDownloadDlgCallback* callback, CDownloadModule& engine)
    : soui::SHostWnd("LAYOUT:XML_DOWNLOADWND"), m_installer(callback, this, engine) {
    Subscribe();
}

// Takes back the subscriptions made in Subscribe, so that no event is delivered to a destroyed
// dialog. An event added there needs its line here too.
CDownloadDlg::~CDownloadDlg() {
    auto& center = soui::SNotifyCenter::getSingleton();
    center.unsubscribeEvent(EventKZDownFileProgress::EventID, soui::Subscriber(&CDownloadDlg::OnEngineEvent, this));
    center.unsubscribeEvent(EventKZDownloadFailure::EventID, soui::Subscriber(&CDownloadDlg::OnEngineEvent, this));
}

void CDownloadDlg::Subscribe() {
    auto& center = soui::SNotifyCenter::getSingleton();
    center.addEvent<EventKZDownFileProgress>();
    center.addEvent<EventKZDownloadFailure>();
    center.subscribeEvent(EventKZDownFileProgress::EventID, soui::Subscriber(&CDownloadDlg::OnEngineEvent, this));
    center.subscribeEvent(EventKZDownloadFailure::EventID, soui::Subscriber(&CDownloadDlg::OnEngineEvent, this));
}

void CDownloadDlg::StartInstall() {
    // The set starts over before the installer does, so events raised while the installer is
    // starting count for the new set.
    m_set.Start(PackageCount());
    ShowSet();
    m_installer.StartInstall();
}

void CDownloadDlg::OnDownloadSuccess(int32_t nId, int32_t installId) {
    // The id is compared before the installer hears of the package, so the check doesn't depend on
    // what the installer does with the call. Successes of other installs are passed on as well,
    // but leave the set alone.
    if (installId == m_installer.CurrentInstallId()) {
        m_set.Finished(nId);
        ShowSet();
    }
    m_installer.OnDownloadSuccess(nId, installId);
}

bool CDownloadDlg::OnEngineEvent(soui::EventArgs* e) {
    // Only the current install's packages count for its line.
    if (auto* progress = dynamic_cast<EventKZDownFileProgress*>(e)) {
        if (progress->nInstallId == m_installer.CurrentInstallId())
            OnDownloadBytes(progress->nBytesNow, progress->nBytesTotal, SteadyMs(), progress->nId);
    } else if (auto* failure = dynamic_cast<EventKZDownloadFailure*>(e)) {
        if (failure->nInstallId == m_installer.CurrentInstallId()) {
            // A failure ends the package's transfer for the set just as a success does in
            // OnDownloadSuccess.
            m_set.Finished(failure->nId);
            ShowSet();
        }
    }
    return false;
}

void CDownloadDlg::OnDownloadBytes(int64_t now, int64_t total, int64_t atMs, int32_t id) {
    m_set.Progress(id, now, total, atMs);
    ShowSet();
}

void CDownloadDlg::ShowSet() {
    if (m_pTextBytes) m_pTextBytes->SetWindowText(QString::fromStdString(m_set.Line()));
    if (!m_pTextFlight) return;
    const std::vector<SetTransfer::Flight> flights = m_set.InFlight();
    QStringList parts;
    // With five packages in flight, three are named and "+2" follows. A negative percent leaves
    // the name without a figure. The arg call works on the literal alone, so a "%1" inside a
    // package name stays as it is.
    for (size_t i = 0; i < flights.size() && i < kFlightsNamed; ++i) {
        const QString name = PackageName(flights[i].id);
        parts << (flights[i].percent < 0 ? name : name + QStringLiteral(" %1%").arg(flights[i].percent));
    }
    if (flights.size() > kFlightsNamed) parts << QStringLiteral("+%1").arg(flights.size() - kFlightsNamed);
    // With nothing in flight the list is empty, and this clears the line.
    m_pTextFlight->SetWindowText(parts.join(QStringLiteral(" · ")));
}

bool CDownloadDlg::OnInitDialog() {
    // Named for the window manager's lists (the layout's title is empty).
    SetWindowText(QStringLiteral("正在下载"));
    m_pTextProgress = FindChildByName2<soui::SStatic>("text_progress");
    m_pProgDownload = FindChildByName2<soui::SProgress>("prog_download");
    m_pTextBytes = FindChildByName2<soui::SStatic>("text_bytes");
    m_pTextFlight = FindChildByName2<soui::SStatic>("text_flight");
    return true;
}

// Tells the buttons apart by their layout names, which must stay the same as in the layout. Other
// events, and commands from other controls, go to the base class.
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

// With lookUpAgain, a new search replaces the saved pointer. If it finds no bar the pointer
// becomes null, and the value is dropped.
void CDownloadDlg::SetProgressValue(int32_t percent, bool lookUpAgain) {
    if (lookUpAgain)
        m_pProgDownload = FindChildByName2<soui::SProgress>("prog_download");
    if (m_pProgDownload)
        m_pProgDownload->SetValue(percent);
}
