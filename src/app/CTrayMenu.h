#pragma once
// The tray's popup menu in the program's menu skin, built from a "menuRoot"
// element (frameSkin, itemSkin, margin, itemHeight, iconBarWidth, minWidth,
// maxWidth) and its "menuItem" children (id, enable, text). It runs modally
// until an item is chosen or the menu is dismissed (a click outside, Escape).
#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

#include "toolkit/qt/ISkinObj.h"

class QEventLoop;

namespace pugi {
class xml_node;
}

class CTrayMenu : public QWidget {
public:
    CTrayMenu(const pugi::xml_node& menuRoot, QWidget* owner);

    // Shows the menu with its top-left corner at `at` (kept on the screen) and
    // returns the chosen item's id, or 0.
    int TrackPopupMenu(const QPoint& at);
    // Ends the menu with `id` (0: dismissed).
    void EndMenu(int id);

    int ItemCount() const { return static_cast<int>(m_items.size()); }
    int ItemId(int index) const { return m_items[static_cast<size_t>(index)].id; }
    QString ItemText(int index) const { return m_items[static_cast<size_t>(index)].text; }
    QRect ItemRect(int index) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void leaveEvent(QEvent*) override;

private:
    struct Item {
        int id = 0;
        QString text;
        bool enabled = true;
    };
    int ItemAt(const QPoint& pt) const;

    std::vector<Item> m_items;
    soui::ISkinObjPtr m_pFrameSkin;
    soui::ISkinObjPtr m_pItemSkin;
    QMargins m_margin{8, 9, 8, 17};
    int m_nItemHeight = 30;
    int m_nIconBarWidth = 30;
    int m_nHover = -1;
    int m_nResult = 0;
    QEventLoop* m_pLoop = nullptr;
};
