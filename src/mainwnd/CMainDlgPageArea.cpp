// The main window's page area: a line over the tile view that says what it
// waits for ("加载中…", from 300 ms into the wait), that an answer was empty,
// or why a request failed, with "重试" where asking again helps (and "设置服务器"
// where the service could not be reached at all, or its certificate or the
// CA file of the settings is the cause); the small
// note beside the title ("正在更新…", or the offline mode with the time of the
// answers shown); and the offline mode's retries, 5 s after the service was
// found unreachable, then twice as long each time up to 5 minutes.
#include <QStringList>
#include <QTimer>
#include <algorithm>

#include "cache/CAnswerCache.h"
#include "catalogue/CatalogueRequest.h"
#include "outcome/ExitCode.h"
#include "outcome/OutcomeWords.h"
#include "mainwnd/CCatalogueWorker.h"
#include "mainwnd/CMainDlg.h"

using namespace soui;

namespace {

constexpr int kLoadingDelayMs = 300;
constexpr int kFirstRetryMs = 5000;
constexpr int kLongestRetryMs = 5 * 60 * 1000;

bool CameFromCache(const CatalogueReply& reply) { return reply.cachedAtMs != 0; }

}  // namespace

QString CMainDlg::DescribeFailure(const CatalogueReply& reply) {
    // An answer that came and could not be read: only its reader can tell.
    const Outcome outcome = reply.outcome.ok() ? Outcome::Content(ContentCode::kUnreadable, {}, reply.responseCode) : reply.outcome;
    return QString::fromStdString(PlayerWords(outcome));
}

namespace {

// Causes the settings can mend: the certificate, the CA file, the address.
bool SettingsCause(const Outcome& outcome) {
    return outcome.domain == OutcomeDomain::kAddress || ExitCodeOf(outcome) == kExitCertificateUntrusted;
}

}  // namespace

void CMainDlg::ShowPageState(const QString& text, bool retry, bool offerSettings) {
    if (SWindow* state = FindChildByName("text_pagestate")) {
        if (!text.isEmpty()) state->SetWindowText(text);
        state->SetVisible(!text.isEmpty());
    }
    if (SWindow* button = FindChildByName("btn_retry")) button->SetVisible(retry);
    if (SWindow* button = FindChildByName("btn_setserver")) button->SetVisible(offerSettings);
    if (SWindow* tiles = FindChildByName("mod_titleview")) tiles->SetVisible(text.isEmpty());
    if (text != QStringLiteral("加载中…")) {
        m_bLoadingShown = false;
        if (m_pLoadingTimer) m_pLoadingTimer->stop();
    }
}

void CMainDlg::UpdatePageNote() {
    SWindow* note = FindChildByName("text_pagenote");
    if (!note) return;
    QString text;
    if (m_bOffline && m_nCachedAtMs != 0)
        text = QStringLiteral("无法连接补丁服务器") +
               (m_offlineCause.isEmpty() ? QString() : QStringLiteral("：") + m_offlineCause) +
               QStringLiteral("；正在显示上次的补丁列表（") + QString::fromStdString(CAnswerCache::FormatTime(m_nCachedAtMs)) +
               QStringLiteral("）");
    else if (m_bOffline && !m_offlineCause.isEmpty())
        text = m_offlineCause;
    else if (m_bUpdating)
        text = QStringLiteral("正在更新…");
    if (!text.isEmpty()) note->SetWindowText(text);
    note->SetVisible(!text.isEmpty());
}

void CMainDlg::ShowListNote(const QString& text) {
    SWindow* note = FindChildByName("text_listnote");
    if (!note) return;
    note->SetWindowText(text);
    note->SetToolTipText(text);
    note->SetVisible(!text.isEmpty());
}

void CMainDlg::ShowLoadingSoon() {
    if (!m_pLoadingTimer) {
        m_pLoadingTimer = new QTimer(this);
        m_pLoadingTimer->setSingleShot(true);
        QObject::connect(m_pLoadingTimer, &QTimer::timeout, this, [this] { OnLoadingDue(); });
        if (SWindow* retry = FindChildByName("btn_retry"))
            retry->subscribeEvent(EVT_CMD, Subscriber(&CMainDlg::OnBtnRetry, this));
    }
    m_pLoadingTimer->start(kLoadingDelayMs);
}

void CMainDlg::OnLoadingDue() {
    if (!m_pCatalogue || !m_pCatalogue->IsBusy(CCatalogueWorker::kTiles)) return;
    // The last visit's page stays while the service's comes.
    if (m_bUpdating) return;
    ShowPageState(QStringLiteral("加载中…"));
    m_bLoadingShown = true;
    ShowWaiting();
}

void CMainDlg::ShowPageFailure(const CatalogueReply& reply) {
    if (IsServiceUnreachable(reply.outcome)) {
        // Nothing of the service kept at all, or only not this page.
        if (m_nCachedAtMs == 0)
            ShowPageState(QStringLiteral("无法连接补丁服务器：") + DescribeFailure(reply), true, true);
        else
            ShowPageState(QStringLiteral("离线时无法浏览此页"), true, true);
        return;
    }
    // Not offline: the cause itself, and the settings where they can mend it.
    ShowPageState(QStringLiteral("无法加载补丁列表：") + DescribeFailure(reply), true, SettingsCause(reply.outcome));
}

void CMainDlg::NoteServiceState(const CatalogueReply& reply) {
    if (!CameFromCache(reply) && !IsServiceUnreachable(reply.outcome)) {
        // An answer came (whatever it said): the service is back.
        if (reply.rc != 0 || !m_bOffline) return;
        m_bOffline = false;
        m_nCachedAtMs = 0;
        m_offlineCause.clear();
        m_nRetryDelayMs = 0;
        if (m_pRetryTimer) m_pRetryTimer->stop();
        UpdatePageNote();
        return;
    }
    m_bOffline = true;
    if (!reply.outcome.ok()) m_offlineCause = DescribeFailure(reply);
    if (CameFromCache(reply) && (m_nCachedAtMs == 0 || reply.cachedAtMs < m_nCachedAtMs)) m_nCachedAtMs = reply.cachedAtMs;
    UpdatePageNote();
    if (!m_pRetryTimer) {
        m_pRetryTimer = new QTimer(this);
        m_pRetryTimer->setSingleShot(true);
        QObject::connect(m_pRetryTimer, &QTimer::timeout, this, [this] { OnRetryDue(); });
    }
    // One retry for every round of requests that found the service away.
    if (m_pRetryTimer->isActive()) return;
    m_nRetryDelayMs = m_nRetryDelayMs == 0 ? kFirstRetryMs : std::min(m_nRetryDelayMs * 2, kLongestRetryMs);
    m_pRetryTimer->start(m_nRetryDelayMs);
}

void CMainDlg::OnRetryDue() {
    if (m_pCatalogue) RefreshCatalogue();
}

bool CMainDlg::OnBtnRetry(EventArgs*) {
    if (m_pRetryTimer) m_pRetryTimer->stop();
    ShowPageState(QString());
    ShowLoadingSoon();
    if (m_bOffline) RefreshCatalogue();
    else if (m_retryTiles) m_retryTiles();
    ShowWaiting();
    return true;
}

void CMainDlg::OnBtnSetServer() {
    OnBtnSettings();
    // Whatever was changed, ask again at once: the new address is used from now on.
    OnBtnRetry(nullptr);
}
