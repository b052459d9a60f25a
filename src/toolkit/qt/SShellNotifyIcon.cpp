/*
 * Keeps a tray icon's data apart from the QSystemTrayIcon that shows it. Create stores the data,
 * and Add shows the icon or starts a timer that retries until a host appears. m_bWanted records
 * the request and m_bShown the outcome; Delete clears both. Clicks are posted to the owner window.
 */
#include "toolkit/qt/SShellNotifyIcon.h"

#include <QTimer>

#include "platform/DebugOutput.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/WinMsg.h"

namespace soui {

namespace {

std::function<bool()>& HostCheck() {
    static std::function<bool()> check;
    return check;
}

}  // namespace

SShellNotifyIcon::SShellNotifyIcon() = default;

// The tray object has no parent, so it is deleted here.
SShellNotifyIcon::~SShellNotifyIcon() {
    Delete();
    delete m_pTray;
}

void SShellNotifyIcon::SetHostCheck(std::function<bool()> check) { HostCheck() = std::move(check); }

// The check is shared by all icons, and an empty one falls back to Qt's answer.
bool SShellNotifyIcon::HostAvailable() {
    return HostCheck() ? HostCheck()() : QSystemTrayIcon::isSystemTrayAvailable();
}

void SShellNotifyIcon::Create(SHostWnd* owner, const QIcon& icon, const QString& tip, unsigned callbackMsg, unsigned id) {
    m_pOwner = owner;
    m_icon = icon;
    m_strTip = tip.left(127);
    m_uCallbackMsg = callbackMsg;
    m_uID = id;
    if (m_pTray) {
        m_pTray->setIcon(m_icon);
        m_pTray->setToolTip(m_strTip);
    }
}

bool SShellNotifyIcon::Modify() {
    if (!m_pTray || !m_bShown) return false;
    m_pTray->setIcon(m_icon);
    m_pTray->setToolTip(m_strTip);
    return true;
}

bool SShellNotifyIcon::Add() {
    // Set before the host test, because the timer shows the icon only while it is wanted.
    m_bWanted = true;
    if (m_bShown) return true;
    if (!HostAvailable()) {
        WaitForHost();
        return false;
    }
    ShowInTray();
    return true;
}

void SShellNotifyIcon::ShowInTray() {
    if (m_pHostPoll) m_pHostPoll->stop();
    // Made only here: a QSystemTrayIcon without a host warns and shows nothing.
    if (!m_pTray) {
        m_pTray = new QSystemTrayIcon();
        QObject::connect(m_pTray, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    }
    m_pTray->setIcon(m_icon);
    m_pTray->setToolTip(m_strTip);
    m_pTray->show();
    m_bShown = true;
}

void SShellNotifyIcon::WaitForHost() {
    // The timer is made once and reused, so the message is logged once per icon.
    if (!m_pHostPoll) {
        platform::OutputDebugStringA("tray: no tray host runs; the icon comes when one appears");
        m_pHostPoll = std::make_unique<QTimer>();
        QObject::connect(m_pHostPoll.get(), &QTimer::timeout, [this] {
            if (m_bWanted && !m_bShown && HostAvailable()) ShowInTray();
        });
    }
    m_pHostPoll->start(kHostPollMs);
}

// Deleting an icon that still waits cancels the wait but returns false. The hidden tray object is
// kept for the next Add.
bool SShellNotifyIcon::Delete() {
    m_bWanted = false;
    if (m_pHostPoll) m_pHostPoll->stop();
    if (!m_pTray || !m_bShown) return false;
    m_pTray->hide();
    m_bShown = false;
    return true;
}

void SShellNotifyIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // The owner is held by a QPointer, so clicks after its destruction are dropped.
    if (!m_pOwner) return;
    // Reasons other than Context and MiddleClick, a double click included, count as the left
    // button.
    unsigned mouse = reason == QSystemTrayIcon::Context ? WM_RBUTTONDOWN
                     : reason == QSystemTrayIcon::MiddleClick ? WM_MBUTTONDOWN
                                                              : WM_LBUTTONDOWN;
    m_pOwner->PostMessage(m_uCallbackMsg, m_uID, mouse);
}

}  // namespace soui
