/*
 * Exposes menu items, which are not widgets, as child interfaces made on demand. Each is
 * registered with Qt by hand and remembered by id in m_items, which child() fills and
 * indexOfChild() searches. An interface stands for an index, not for a particular item's content.
 */
#include "toolkit/qt/SAccessibleMenu.h"

#include "toolkit/qt/SAccessibleMenuItem.h"
#include "toolkit/qt/SMenuEx.h"

namespace soui {

SAccessibleMenu::SAccessibleMenu(SMenuEx* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

SAccessibleMenu::~SAccessibleMenu() {
    // Qt owns registered interfaces but has no object to tie these to, so they are deleted here;
    // an id of 0 was never made.
    for (QAccessible::Id id : m_items)
        if (id) QAccessible::deleteAccessibleInterface(id);
}

SMenuEx* SAccessibleMenu::Menu() const { return static_cast<SMenuEx*>(widget()); }

int SAccessibleMenu::childCount() const { return static_cast<int>(Menu()->Items().size()); }

QAccessibleInterface* SAccessibleMenu::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    // The cache grows but never shrinks; new slots hold 0, meaning not made yet.
    if (m_items.size() < static_cast<size_t>(childCount())) m_items.resize(static_cast<size_t>(childCount()), 0);
    QAccessible::Id& id = m_items[static_cast<size_t>(index)];
    if (!id) id = QAccessible::registerAccessibleInterface(new SAccessibleMenuItem(const_cast<SAccessibleMenu*>(this), index));
    return QAccessible::accessibleInterface(id);
}

int SAccessibleMenu::indexOfChild(const QAccessibleInterface* item) const {
    // Only items already handed out by child() can be found.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] && QAccessible::accessibleInterface(m_items[i]) == item) return static_cast<int>(i);
    return -1;
}

QAccessibleInterface* SAccessibleMenu::childAt(int x, int y) const {
    const QPoint local = Menu()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i)
        if (Menu()->ItemRect(i).contains(local)) return child(i);
    return nullptr;
}

// A hover index outside the list makes child() return null, meaning no focus.
QAccessibleInterface* SAccessibleMenu::focusChild() const { return child(Menu()->HoverIndex()); }

}  // namespace soui
