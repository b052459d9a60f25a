/*
 * Answers queries about one menu item by reading the menu's item list afresh through the parent
 * interface and a fixed index. Nothing is cached, so text and state follow the menu as it changes.
 * Since the list may shrink, the methods that read an item check isValid() first.
 */
#include "toolkit/qt/SAccessibleMenuItem.h"

#include <QPointer>

#include "toolkit/qt/SAccessibleMenu.h"
#include "toolkit/qt/SMenuEx.h"

namespace soui {

bool SAccessibleMenuItem::isValid() const {
    // With 5 items index 4 is valid; once the list drops to 4 it is not.
    return m_pMenu && m_pMenu->isValid() && m_nIndex < static_cast<int>(m_pMenu->Menu()->Items().size());
}

QWindow* SAccessibleMenuItem::window() const { return m_pMenu->window(); }

QAccessibleInterface* SAccessibleMenuItem::parent() const { return m_pMenu; }

QString SAccessibleMenuItem::text(QAccessible::Text t) const {
    if (t != QAccessible::Name || !isValid()) return {};
    return m_pMenu->Menu()->Items()[static_cast<size_t>(m_nIndex)].text;
}

QRect SAccessibleMenuItem::rect() const {
    if (!isValid()) return {};
    SMenuEx* menu = m_pMenu->Menu();
    QRect r = menu->ItemRect(m_nIndex);
    // ItemRect is in the menu's coordinates, while accessibility rectangles are in screen
    // coordinates.
    return QRect(menu->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role SAccessibleMenuItem::role() const {
    if (isValid() && m_pMenu->Menu()->Items()[static_cast<size_t>(m_nIndex)].separator) return QAccessible::Separator;
    return QAccessible::MenuItem;
}

QAccessible::State SAccessibleMenuItem::state() const {
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    SMenuEx* menu = m_pMenu->Menu();
    const SMenuEx::Item& item = menu->Items()[static_cast<size_t>(m_nIndex)];
    s.disabled = !item.enabled;
    s.checked = item.checked;
    s.focusable = !item.separator && item.enabled;
    // Focus follows the hover index, the same value the menu's focusChild() uses, so both name the
    // same item.
    s.focused = menu->HoverIndex() == m_nIndex;
    s.invisible = !menu->isVisible();
    return s;
}

void* SAccessibleMenuItem::interface_cast(QAccessible::InterfaceType t) {
    // The caller casts the void pointer straight to the action interface. With two base classes
    // that subobject has its own address, so the static_cast is needed to adjust it.
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList SAccessibleMenuItem::actionNames() const {
    if (role() == QAccessible::Separator) return {};
    return {pressAction()};
}

void SAccessibleMenuItem::doAction(const QString& action) {
    if (action != pressAction() || !isValid()) return;
    // Queued: the menu's end returns into its caller's loop, not inside the bus's call.
    QPointer<SMenuEx> menu = m_pMenu->Menu();
    const int index = m_nIndex;
    // The lambda captures the index and a guarded menu pointer, not this, because the item
    // interface may be deleted before the queued call runs.
    QMetaObject::invokeMethod(menu, [menu, index] { if (menu) menu->ChooseItem(index); }, Qt::QueuedConnection);
}

}  // namespace soui
