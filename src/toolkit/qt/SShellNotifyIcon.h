#pragma once
// The notification-area icon over QSystemTrayIcon. Clicks reach the owning
// host window as its callback message, the id in the first parameter and the
// mouse message (WM_LBUTTONDOWN, WM_RBUTTONDOWN) in the second, queued like
// a posted window message.
//
// The icon exists only where a tray host runs (QSystemTrayIcon::
// isSystemTrayAvailable): without one Add makes nothing and returns false, and
// the icon comes as soon as a host appears, for as long as it is wanted.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QTimer;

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
    // Shows the icon; false when no tray host runs (it then waits for one).
    bool Add();
    // Removes the icon and stops waiting for a host; false when it was not shown.
    bool Delete();
    bool IsShown() const { return m_bShown; }
    // Added and not deleted since: shown, or waiting for a tray host.
    bool IsWanted() const { return m_bWanted; }
    QString GetTip() const { return m_strTip; }
    unsigned GetCallbackMessage() const { return m_uCallbackMsg; }
    QSystemTrayIcon* GetTrayIcon() const { return m_pTray; }

    // What a click on the icon does (also called by QSystemTrayIcon).
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    // Whether a tray host runs: QSystemTrayIcon::isSystemTrayAvailable unless
    // a test says otherwise (an empty function restores it).
    static void SetHostCheck(std::function<bool()> check);
    static bool HostAvailable();
    static constexpr int kHostPollMs = 2000;

private:
    void ShowInTray();
    void WaitForHost();

    QPointer<SHostWnd> m_pOwner;
    QSystemTrayIcon* m_pTray = nullptr;
    std::unique_ptr<QTimer> m_pHostPoll;
    QIcon m_icon;
    QString m_strTip;
    unsigned m_uCallbackMsg = 2125;
    unsigned m_uID = 100;
    bool m_bShown = false;
    bool m_bWanted = false;
};

}  // namespace soui
