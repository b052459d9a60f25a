#pragma once
// A popup menu on the accessibility bus: a popup menu whose items (not
// widgets of their own) are menu items named by their text, with the
// separators left out of the names' way as separators.
#include <QAccessibleWidget>
#include <vector>

namespace soui {

class SMenuEx;

class SAccessibleMenu : public QAccessibleWidget {
public:
    explicit SAccessibleMenu(SMenuEx* menu);
    ~SAccessibleMenu() override;

    SMenuEx* Menu() const;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    mutable std::vector<QAccessible::Id> m_items;  // one interface per item, made when first asked
};

}  // namespace soui
