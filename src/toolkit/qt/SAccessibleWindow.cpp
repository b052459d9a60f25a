/*
 * Describes the toolkit's windows to assistive tools and lets those tools operate them. Install()
 * registers Create() with Qt, which then calls it for objects needing an interface; it picks the
 * wrapper by the object's type. RoleOf() is the centre: state and actions build on the role it
 * derives, with SItemPanel and SProgress adding features by dynamic type. Actions end in a queued
 * click, so the caller gets its answer before the click is handled.
 */
#include "toolkit/qt/SAccessibleWindow.h"

#include <QPointer>
#include <map>

#include "toolkit/qt/SAccessibleHost.h"
#include "toolkit/qt/SAccessibleMenu.h"
#include "toolkit/qt/SFocusChain.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/SItemPanel.h"
#include "toolkit/qt/SMenuEx.h"
#include "toolkit/qt/SProgress.h"
#include "toolkit/qt/SWindow.h"

namespace soui {

namespace {

// Translates a role name given to a window. An unknown or empty name gives NoRole, which RoleOf
// reads as no override.
QAccessible::Role RoleByName(const std::string& role) {
    static const std::map<std::string, QAccessible::Role> roles{
        {"button", QAccessible::PushButton},   {"checkbox", QAccessible::CheckBox},
        {"radio", QAccessible::RadioButton},   {"pagetab", QAccessible::PageTab},
        {"pagetablist", QAccessible::PageTabList}, {"list", QAccessible::List},
        {"listitem", QAccessible::ListItem},   {"text", QAccessible::StaticText},
        {"image", QAccessible::Graphic},       {"grouping", QAccessible::Grouping},
        {"pane", QAccessible::Pane},           {"titlebar", QAccessible::TitleBar}};
    auto it = roles.find(role);
    return it == roles.end() ? QAccessible::NoRole : it->second;
}

// Roles that report a checked state and offer the toggle action.
bool IsToggle(QAccessible::Role role) {
    return role == QAccessible::CheckBox || role == QAccessible::RadioButton || role == QAccessible::PageTab;
}

// A click later on the event loop, if the window is still there.
void ClickQueued(SWindow* window, bool itsSwitch) {
    QPointer<SWindow> guard(window);
    QMetaObject::invokeMethod(
        window,
        [guard, itsSwitch] {
            if (!guard) return;
            auto* item = dynamic_cast<SItemPanel*>(guard.data());
            // With itsSwitch set, an item panel passes the click to its switch, and if FindSwitch
            // returns null nothing is clicked. In the other cases the window itself is clicked.
            SWindow* target = itsSwitch && item ? item->FindSwitch() : guard.data();
            if (target) target->PerformClick();
        },
        Qt::QueuedConnection);
}

}  // namespace

SAccessibleWindow::SAccessibleWindow(SWindow* window) : QAccessibleWidget(window) {}

SWindow* SAccessibleWindow::Window() const { return static_cast<SWindow*>(widget()); }

// Qt calls this for any QObject, hence the dynamic casts. Returning null leaves the object to Qt's
// other factories. The new interface passes to Qt, which deletes it.
QAccessibleInterface* SAccessibleWindow::Create(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<SWindow*>(object)) return new SAccessibleWindow(window);
    if (auto* host = dynamic_cast<SHostWnd*>(object)) return new SAccessibleHost(host);
    if (auto* menu = dynamic_cast<SMenuEx*>(object)) return new SAccessibleMenu(menu);
    return nullptr;
}

void SAccessibleWindow::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&SAccessibleWindow::Create);
}

QAccessible::Role SAccessibleWindow::RoleOf(const SWindow& w) {
    // A recognised explicit role beats the class, so a "button" window whose role says "checkbox"
    // is a check box and gains the toggle action.
    if (QAccessible::Role byName = RoleByName(w.AccessibleRole()); byName != QAccessible::NoRole) return byName;
    if (w.IsClass("radio")) return QAccessible::RadioButton;
    if (w.IsClass("button") || w.IsClass("imgbtn")) return QAccessible::PushButton;
    if (w.IsClass("text")) return QAccessible::StaticText;
    if (w.IsClass("img") || w.IsClass("imageMask")) return QAccessible::Graphic;
    if (w.IsClass("progress")) return QAccessible::ProgressBar;
    if (w.IsClass("itempanel")) return QAccessible::ListItem;
    if (w.IsClass("comboview")) return QAccessible::ComboBox;
    if (w.IsClass("listview") || w.IsClass("tileview") || w.IsClass("panelview")) return QAccessible::List;
    if (w.IsClass("edit")) return QAccessible::Grouping;
    // Among the windows left over, a name is what makes one a grouping instead of a mere pane.
    return w.AccessibleName().isEmpty() ? QAccessible::Pane : QAccessible::Grouping;
}

QAccessible::Role SAccessibleWindow::role() const { return RoleOf(*Window()); }

QString SAccessibleWindow::text(QAccessible::Text t) const {
    const SWindow* w = Window();
    switch (t) {
        case QAccessible::Name: return w->AccessibleName();
        case QAccessible::Description: {
            QString desc = w->AccessibleDescription();
            // The tooltip fills in for a missing description only when it differs from the name,
            // so that the same text is not announced twice.
            if (desc.isEmpty() && w->GetToolTipText() != w->AccessibleName()) desc = w->GetToolTipText();
            return desc;
        }
        case QAccessible::Value:
            if (auto* bar = dynamic_cast<const SProgress*>(w)) return QString::number(bar->GetValue());
            return {};
        default: return QAccessibleWidget::text(t);
    }
}

QAccessible::State SAccessibleWindow::state() const {
    // Start from the widget's own flags; the code below adds to them or overrides checked and
    // selected.
    QAccessible::State s = QAccessibleWidget::state();
    const SWindow* w = Window();
    const QAccessible::Role r = role();
    // Radios, items and caption buttons take the focus from the keys (SFocusChain), not by policy.
    if (w->IsClass("radio") || w->IsClass("itempanel") || SFocusChain::IsCaptionButton(w)) s.focusable = true;
    if (IsToggle(r)) {
        s.checkable = true;
        s.checked = w->AccessibleChecked();
    }
    if (r == QAccessible::PageTab || r == QAccessible::RadioButton) s.selected = w->AccessibleChecked();
    // This comes after the role test on purpose: for an item panel with the role "pagetab", the
    // panel's own selection replaces the checked value set above.
    if (auto* item = dynamic_cast<const SItemPanel*>(w)) {
        s.selectable = true;
        s.selected = item->IsSelected();
    }
    return s;
}

QAccessibleInterface* SAccessibleWindow::parent() const {
    // A root held in a graphics view has no parent widget, so the base class could not lead back
    // to the host. This is the upward counterpart of SAccessibleHost::child().
    if (!Window()->parentWidget())
        if (SHostWnd* host = Window()->GetHostWnd()) return QAccessible::queryAccessibleInterface(host);
    return QAccessibleWidget::parent();
}

QRect SAccessibleWindow::rect() const {
    const SWindow* w = Window();
    if (!w->isVisible()) return {};
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    // The far corner is mapped too, instead of using the widget's size, so that any scale
    // mapToGlobal applies reaches the result: a 100 by 20 window at scale 1.5 reports 150 by 30.
    const QPoint end = w->mapToGlobal(QPoint(w->width(), w->height()));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

void* SAccessibleWindow::interface_cast(QAccessible::InterfaceType t) {
    // Only progress bars offer the value interface, so clients do not ask other windows for a
    // range. The cast adjusts the pointer to that base class before it becomes void.
    if (t == QAccessible::ValueInterface && dynamic_cast<SProgress*>(Window()))
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QStringList SAccessibleWindow::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    const QAccessible::Role r = role();
    auto* item = dynamic_cast<const SItemPanel*>(Window());
    // An item panel can be pressed whatever its role. It also gets the toggle action when it
    // contains a switch, so one row may offer both.
    if (r == QAccessible::PushButton || item) names << pressAction();
    if (IsToggle(r) || (item && item->FindSwitch())) names << toggleAction();
    return names;
}

void SAccessibleWindow::doAction(const QString& action) {
    if (action == pressAction()) return ClickQueued(Window(), false);
    // For an item panel, press clicks the panel and toggle clicks the switch inside it. For other
    // windows both actions click the window itself.
    if (action == toggleAction()) return ClickQueued(Window(), dynamic_cast<SItemPanel*>(Window()) != nullptr);
    QAccessibleWidget::doAction(action);
}

QStringList SAccessibleWindow::keyBindingsForAction(const QString& action) const {
    // These strings only tell the user which keys to press; nothing is bound here.
    if (action == toggleAction()) return {QStringLiteral("Space")};
    if (action == pressAction()) return {QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(action);
}

QVariant SAccessibleWindow::currentValue() const {
    auto* bar = dynamic_cast<SProgress*>(Window());
    // An invalid QVariant says there is no value, as distinct from a bar standing at 0.
    return bar ? QVariant(bar->GetValue()) : QVariant();
}

QVariant SAccessibleWindow::maximumValue() const {
    // Both bounds start at 0 because GetRange fills them only for a progress bar; another window
    // reports 0.
    int lo = 0, hi = 0;
    if (auto* bar = dynamic_cast<SProgress*>(Window())) bar->GetRange(&lo, &hi);
    return hi;
}

QVariant SAccessibleWindow::minimumValue() const {
    int lo = 0, hi = 0;
    if (auto* bar = dynamic_cast<SProgress*>(Window())) bar->GetRange(&lo, &hi);
    return lo;
}

}  // namespace soui
