#include "toolkit/qt/SAccessibleHost.h"

#include "toolkit/qt/SHostWnd.h"

namespace soui {

SAccessibleHost::SAccessibleHost(SHostWnd* host) : QAccessibleWidget(host, QAccessible::Window) {}

SHostWnd* SAccessibleHost::Host() const { return static_cast<SHostWnd*>(widget()); }

QAccessible::Role SAccessibleHost::role() const {
    return Host()->AccessibleRole() == "dialog" ? QAccessible::Dialog : QAccessible::Window;
}

QString SAccessibleHost::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) return Host()->windowTitle();
    if (t == QAccessible::Description) return Host()->AccessibleDescription();
    return QAccessibleWidget::text(t);
}

}  // namespace soui
