#pragma once
// The notification-area icon over QSystemTrayIcon. Clicks reach the owning
// host window as its callback message, the id in the first parameter and the
// mouse message (WM_LBUTTONDOWN, WM_RBUTTONDOWN) in the second, queued like
// a posted window message.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

namespace soui {

class SHostWnd;

class SShellNotifyIcon {
public:
    SShellNotifyIcon();
    virtual ~SShellNotifyIcon();
    SShellNotifyIcon(const SShellNotifyIcon&) = delete;
    SShellNotifyIcon& operator=(const SShellNotifyIcon&) = delete;

    // Fills the record; the tip keeps at most 127 characters.
    void Create(SHostWnd* owner, const QIcon& icon, const QString& tip, unsigned callbackMsg = 2125, unsigned id = 100);
    bool Modify();  // updates icon and tip when shown; false when not shown
    bool Add();     // shows the icon
    bool Delete();  // removes the icon; false when it was not shown
    bool IsShown() const { return m_bShown; }
    QString GetTip() const { return m_strTip; }
    unsigned GetCallbackMessage() const { return m_uCallbackMsg; }
    QSystemTrayIcon* GetTrayIcon() const { return m_pTray; }

    // What a click on the icon does (also called by QSystemTrayIcon).
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

private:
    QPointer<SHostWnd> m_pOwner;
    QSystemTrayIcon* m_pTray = nullptr;
    QIcon m_icon;
    QString m_strTip;
    unsigned m_uCallbackMsg = 2125;
    unsigned m_uID = 100;
    bool m_bShown = false;
};

}  // namespace soui
