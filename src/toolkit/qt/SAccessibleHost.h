#pragma once
// A host window on the accessibility bus: a frame named by its title, or a
// dialog when its layout says accRole="dialog", with the description its code gives.
// A window drawn at a scale holds its root in a graphics view, outside the
// window's own widget tree: the bus then sees the root as the window's one
// child, as it does at scale 1, not the view.
#include <QAccessibleWidget>

namespace soui {

class SHostWnd;

class SAccessibleHost : public QAccessibleWidget {
public:
    explicit SAccessibleHost(SHostWnd* host);
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    SHostWnd* Host() const;
    // The root when it is drawn through the view, else null.
    QWidget* RootInView() const;
};

}  // namespace soui
