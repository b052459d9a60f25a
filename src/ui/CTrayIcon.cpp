/*
 * Keeps the notification icon and runs its menu. BuildMenu copies the skin's menu template and
 * appends the entries of kEntries; RunMenu shows the result at the cursor and returns the chosen
 * id, leaving it to the caller to act on it. The icon's own state lives in SShellNotifyIcon, which
 * the class wraps.
 */
#include "ui/CTrayIcon.h"

#include <QCursor>
#include <pugixml.hpp>

#include "platform/DebugOutput.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/SMenuEx.h"
#include "toolkit/qt/SShellNotifyIcon.h"

namespace {

// Empty until SetMenuRunner is called, which RunMenu takes as the sign to show the real SMenuEx.
CTrayIcon::MenuRunner& Runner() {
    static CTrayIcon::MenuRunner runner;
    return runner;
}

struct MenuEntry {
    int id;
    const char* text;
};
// The order here is the order on screen. An id must not be 0, which RunMenu returns when nothing
// was chosen.
constexpr MenuEntry kEntries[] = {{CTrayIcon::kCmdShow, "打开ZARez"},
                                  {CTrayIcon::kCmdSettings, "设置"},
                                  {CTrayIcon::kCmdMyPatches, "我的补丁"},
                                  {CTrayIcon::kCmdExit, "退出"}};

}  // namespace

CTrayIcon::CTrayIcon(soui::SHostWnd* owner) : m_pOwner(owner), m_pIcon(std::make_unique<soui::SShellNotifyIcon>()) {}

CTrayIcon::~CTrayIcon() { Remove(); }

// Without an application object the icon is registered with an empty picture.
void CTrayIcon::Add() {
    QIcon icon;
    if (soui::SApplication* app = soui::SApplication::getSingletonPtr()) icon = app->LoadIcon("ICON_LOGO", 16);
    m_pIcon->Create(m_pOwner, icon, QStringLiteral("RURazev"), kCallbackMsg, kIconId);
    // As with the shell: modify first (fails harmlessly for a new icon), then add.
    m_pIcon->Modify();
    m_pIcon->Add();
}

void CTrayIcon::Remove() { m_pIcon->Delete(); }

bool CTrayIcon::IsAdded() const { return m_pIcon->IsShown(); }

bool CTrayIcon::IsWanted() const { return m_pIcon->IsWanted(); }

QString CTrayIcon::Tip() const { return m_pIcon->GetTip(); }

bool CTrayIcon::BuildMenu(pugi::xml_document& doc) {
    soui::SApplication* app = soui::SApplication::getSingletonPtr();
    pugi::xml_document tpl;
    if (!app || !app->LoadXmlDocment(tpl, "SMENU:menu_template")) {
        platform::OutputDebugStringA("tray menu: the template SMENU:menu_template is missing");
        return false;
    }
    pugi::xml_node root = tpl.child("menuRoot");
    if (!root) return false;
    // Reset only once the template has proved usable, so a failure leaves the caller's document as
    // it was.
    doc.reset();
    // A deep copy, needed because the nodes of `tpl` die with it on return.
    pugi::xml_node menu = doc.append_copy(root);
    for (const MenuEntry& entry : kEntries) {
        pugi::xml_node item = menu.append_child("menuItem");
        item.append_attribute("colorTextDisable") = "#c0c0c0";
        item.append_attribute("id") = entry.id;
        item.append_attribute("enable") = 1;
        item.append_attribute("check") = 0;
        item.append_attribute("font") = "size:12";
        item.text().set(entry.text);
    }
    return true;
}

int CTrayIcon::RunMenu() {
    pugi::xml_document doc;
    if (!BuildMenu(doc)) return 0;
    // Just a handle into `doc`, which must therefore live until the menu has closed.
    pugi::xml_node root = doc.child("menuRoot");
    QPoint at = QCursor::pos();
    if (Runner()) return Runner()(root, at);
    soui::SMenuEx menu;
    if (!menu.LoadMenu(root)) return 0;
    // TPM_RETURNCMD makes the call return the chosen id: picking "设置" gives 103.
    return menu.TrackPopupMenu(soui::TPM_RETURNCMD, at.x(), at.y(), m_pOwner, 100);
}

void CTrayIcon::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }
