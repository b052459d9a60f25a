/*
 * Keeps the icon, tip and callback data and mirrors them to a tray object that it owns. Create has
 * to come first, as Add fails without the tray object, and it does not itself show the icon.
 * Clicks return through OnActivated as a message posted to the owner.
 */
#include "toolkit/qt/SShellNotifyIcon.h"

#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/WinMsg.h"

namespace soui {

SShellNotifyIcon::SShellNotifyIcon() = default;

SShellNotifyIcon::~SShellNotifyIcon() {
    Delete();
    delete m_pTray;
}

void SShellNotifyIcon::Create(SHostWnd* owner, const QIcon& icon, const QString& tip, unsigned callbackMsg, unsigned id) {
    m_pOwner = owner;
    m_icon = icon;
    m_strTip = tip.left(127);
    m_uCallbackMsg = callbackMsg;
    m_uID = id;
    // A repeated Create reuses the tray object, so the signal is connected once and a click is
    // posted once.
    if (!m_pTray) {
        m_pTray = new QSystemTrayIcon();
        QObject::connect(m_pTray, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    }
    m_pTray->setIcon(m_icon);
    m_pTray->setToolTip(m_strTip);
}

bool SShellNotifyIcon::Modify() {
    if (!m_pTray || !m_bShown) return false;
    m_pTray->setIcon(m_icon);
    m_pTray->setToolTip(m_strTip);
    return true;
}

bool SShellNotifyIcon::Add() {
    if (!m_pTray) return false;
    m_pTray->show();
    m_bShown = true;
    return true;
}

bool SShellNotifyIcon::Delete() {
    if (!m_pTray || !m_bShown) return false;
    m_pTray->hide();
    m_bShown = false;
    return true;
}

void SShellNotifyIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // The guarded pointer turns null when the owner is destroyed, and later clicks are dropped.
    if (!m_pOwner) return;
    // Other reasons, double click included, are reported as a left press.
    unsigned mouse = reason == QSystemTrayIcon::Context ? WM_RBUTTONDOWN
                     : reason == QSystemTrayIcon::MiddleClick ? WM_MBUTTONDOWN
                                                              : WM_LBUTTONDOWN;
    m_pOwner->PostMessage(m_uCallbackMsg, m_uID, mouse);
}

}  // namespace soui
