#pragma once
// A host window on the accessibility bus: a frame named by its title, or a
// dialog when its layout says accRole="dialog", with the description its code gives.
#include <QAccessibleWidget>

namespace soui {

class SHostWnd;

class SAccessibleHost : public QAccessibleWidget {
public:
    explicit SAccessibleHost(SHostWnd* host);
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;

private:
    SHostWnd* Host() const;
};

}  // namespace soui
