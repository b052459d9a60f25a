#pragma once
// What the desktop's accessibility bus learns about a control: its role,
// name, description, states, actions and, for a progress bar, its value.
// The role follows the window class, or the layout's "accRole": button,
// checkbox, radio, pagetab, pagetablist, list, listitem, text, image,
// grouping, pane, titlebar. Actions run a click queued, so that a click that
// opens a modal dialog does not hold the bus's call. A root drawn at a scale
// (through its window's graphics view) has its window as its parent, and
// every control's place on the screen follows the drawing's scale.
#include <QAccessibleWidget>

namespace soui {

class SWindow;

class SAccessibleWindow : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SAccessibleWindow(SWindow* window);

    // Registers the factory that gives every SWindow and SHostWnd its interface.
    static void Install();
    static QAccessible::Role RoleOf(const SWindow& window);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QAccessibleInterface* parent() const override;
    QRect rect() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1; }

private:
    SWindow* Window() const;
    static QAccessibleInterface* Create(const QString& className, QObject* object);
};

}  // namespace soui
