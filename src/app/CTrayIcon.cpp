/*
 * Keeps an icon in the system tray and turns clicks on it into kCallbackMsg messages to the owner
 * window. RunMenu is a separate step: it builds the menu from an XML template plus fixed entries,
 * shows it at the mouse pointer and returns the id of the chosen command, leaving the action to
 * its caller. A runner set through SetMenuRunner takes the place of the real menu for every
 * CTrayIcon.
 */
#include "app/CTrayIcon.h"

#include <QCursor>
#include <QSystemTrayIcon>
#include <pugixml.hpp>

#include "app/CTrayMenu.h"
#include "platform/DebugOutput.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/WinMsg.h"

namespace {

// A static inside a function is made on first use, so it is ready however early a runner is set.
CTrayIcon::MenuRunner& Runner() {
    static CTrayIcon::MenuRunner runner;
    return runner;
}

struct MenuEntry {
    int id;
    const char* text;
};
// The entries appear in this order, and RunMenu gives back their ids.
constexpr MenuEntry kEntries[] = {{CTrayIcon::kCmdShow, "打开ZARez"}, {CTrayIcon::kCmdExit, "退出"}};

}  // namespace

CTrayIcon::CTrayIcon(soui::SHostWnd* owner) : m_pOwner(owner) {}

CTrayIcon::~CTrayIcon() { Remove(); }

void CTrayIcon::Add() {
    if (!m_pIcon) {
        m_pIcon = std::make_unique<QSystemTrayIcon>();
        // The lambda holds the plain owner pointer, so the owner must outlive the icon object.
        // Activations other than Trigger and Context leave msg at 0 and send nothing.
        QObject::connect(m_pIcon.get(), &QSystemTrayIcon::activated, m_pIcon.get(),
                         [owner = m_pOwner](QSystemTrayIcon::ActivationReason reason) {
                             unsigned msg = 0;
                             if (reason == QSystemTrayIcon::Trigger) msg = soui::WM_LBUTTONDOWN;
                             else if (reason == QSystemTrayIcon::Context) msg = soui::WM_RBUTTONDOWN;
                             if (msg && owner) owner->SendMessage(kCallbackMsg, kIconId, msg);
                         });
    }
    if (soui::SApplication* app = soui::SApplication::getSingletonPtr()) m_pIcon->setIcon(app->LoadIcon("ICON_LOGO", 16));
    m_pIcon->setToolTip(QString());
    m_pIcon->setToolTip(QStringLiteral("RURazev").left(128));
    m_pIcon->show();
    m_bAdded = true;
}

void CTrayIcon::Remove() {
    // Only hidden, not destroyed: a later Add shows the same object again without connecting the
    // signal a second time.
    if (m_pIcon) m_pIcon->hide();
    m_bAdded = false;
}

QString CTrayIcon::Tip() const { return m_pIcon ? m_pIcon->toolTip() : QString(); }

bool CTrayIcon::BuildMenu(pugi::xml_document& doc) {
    soui::SApplication* app = soui::SApplication::getSingletonPtr();
    pugi::xml_document tpl;
    if (!app || !app->LoadXmlDocment(tpl, "SMENU:menu_template")) {
        platform::OutputDebugStringA("tray menu: the template SMENU:menu_template is missing");
        return false;
    }
    pugi::xml_node root = tpl.child("menuRoot");
    if (!root) return false;
    doc.reset();
    // Copies the whole template node into the caller's document, because tpl and its nodes end
    // with this function.
    pugi::xml_node menu = doc.append_copy(root);
    for (const MenuEntry& entry : kEntries) {
        pugi::xml_node item = menu.append_child("menuItem");
        item.append_attribute("colorTextDisable") = "#c0c0c0";
        item.append_attribute("id") = entry.id;
        // CTrayMenu reads the id, enable and text of an item; the other attributes are there for a
        // runner that wants them.
        item.append_attribute("enable") = 1;
        item.append_attribute("check") = 0;
        item.append_attribute("font") = "size:12";
        item.text().set(entry.text);
    }
    return true;
}

int CTrayIcon::RunMenu() {
    pugi::xml_document doc;
    // 0 stands for no command, the same value a dismissed CTrayMenu gives.
    if (!BuildMenu(doc)) return 0;
    pugi::xml_node root = doc.child("menuRoot");
    QPoint at = QCursor::pos();
    // root is only a handle into doc, so doc has to live until the runner or the menu returns.
    if (Runner()) return Runner()(root, at);
    CTrayMenu menu(root, m_pOwner);
    return menu.TrackPopupMenu(at);
}

void CTrayIcon::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }
