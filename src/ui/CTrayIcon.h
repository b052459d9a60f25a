#pragma once
// The main window's icon in the notification area (SShellNotifyIcon) and its
// menu in the program's menu skin (SMenuEx). A click on the icon reaches the owner as the message
// kCallbackMsg with the mouse message (WM_LBUTTONDOWN, WM_RBUTTONDOWN) as
// lParam; the owner then calls RunMenu for a right click. UI thread only.
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace soui {
class SHostWnd;
class SShellNotifyIcon;
}  // namespace soui

class CTrayIcon {
public:
    static constexpr unsigned kCallbackMsg = 2125;  // WM_USER + 1101
    static constexpr int kIconId = 100;
    static constexpr int kCmdShow = 101;
    static constexpr int kCmdExit = 102;
    static constexpr int kCmdSettings = 103;
    static constexpr int kCmdMyPatches = 104;

    explicit CTrayIcon(soui::SHostWnd* owner);
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Shows the icon ("ICON_LOGO" at 16 pixels) with the tip "RURazev" where
    // a tray host runs, else as soon as one appears.
    void Add();
    // Takes the icon away; harmless when it is not shown.
    void Remove();
    // Whether the icon is in a tray now: only then may the window go there.
    bool IsAdded() const;
    // Added and not removed: in a tray, or waiting for a tray host.
    bool IsWanted() const;
    QString Tip() const;

    // The menu: the template "SMENU:menu_template" with one item per entry.
    // False when the template cannot be read.
    static bool BuildMenu(pugi::xml_document& doc);
    // Shows the menu at the cursor and returns the chosen command, 0 when the
    // menu was dismissed or could not be built.
    int RunMenu();

    // Tests replace what shows the menu (the menu's root element, the position).
    using MenuRunner = std::function<int(const pugi::xml_node& menuRoot, const QPoint& at)>;
    static void SetMenuRunner(MenuRunner runner);

private:
    soui::SHostWnd* m_pOwner;
    std::unique_ptr<soui::SShellNotifyIcon> m_pIcon;
};
