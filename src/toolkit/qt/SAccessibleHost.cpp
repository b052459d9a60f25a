/*
 * Answers accessibility queries for a host window, and replaces Qt's child lookup when the root
 * widget lives outside the window's own tree. The four child methods first ask RootInView: null
 * means Qt's normal answers apply, otherwise the root is child 0 and the only one.
 */
#include "toolkit/qt/SAccessibleHost.h"

#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/SWindow.h"

namespace soui {

SAccessibleHost::SAccessibleHost(SHostWnd* host) : QAccessibleWidget(host, QAccessible::Window) {}

// The cast holds because the constructor accepts nothing but an SHostWnd.
SHostWnd* SAccessibleHost::Host() const { return static_cast<SHostWnd*>(widget()); }

QAccessible::Role SAccessibleHost::role() const {
    return Host()->AccessibleRole() == "dialog" ? QAccessible::Dialog : QAccessible::Window;
}

QString SAccessibleHost::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) return Host()->AccessibleName();
    if (t == QAccessible::Description) return Host()->AccessibleDescription();
    return QAccessibleWidget::text(t);
}

QWidget* SAccessibleHost::RootInView() const {
    QWidget* root = Host()->GetRoot();
    // At scale 1 the root's parent is the host itself; once it is embedded in the view it no
    // longer is.
    return root && root->parentWidget() != Host() ? root : nullptr;
}

int SAccessibleHost::childCount() const { return RootInView() ? 1 : QAccessibleWidget::childCount(); }

QAccessibleInterface* SAccessibleHost::child(int index) const {
    QWidget* root = RootInView();
    if (!root) return QAccessibleWidget::child(index);
    return index == 0 ? QAccessible::queryAccessibleInterface(root) : nullptr;
}

int SAccessibleHost::indexOfChild(const QAccessibleInterface* child) const {
    QWidget* root = RootInView();
    if (!root) return QAccessibleWidget::indexOfChild(child);
    return child && child->object() == root ? 0 : -1;
}

QAccessibleInterface* SAccessibleHost::childAt(int x, int y) const {
    QWidget* root = RootInView();
    if (!root) return QAccessibleWidget::childAt(x, y);
    QAccessibleInterface* inside = QAccessible::queryAccessibleInterface(root);
    // The rectangle and x, y are both in screen coordinates.
    return inside && inside->rect().contains(x, y) ? inside : nullptr;
}

}  // namespace soui
