#pragma once
// One item of a popup menu on the accessibility bus: its text, enabled and
// checked states, the item under the keyboard focused, "press" chooses it.
#include <QAccessibleInterface>

namespace soui {

class SAccessibleMenu;

class SAccessibleMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SAccessibleMenuItem(SAccessibleMenu* menu, int index) : m_pMenu(menu), m_nIndex(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    SAccessibleMenu* m_pMenu;
    int m_nIndex;
};

}  // namespace soui
