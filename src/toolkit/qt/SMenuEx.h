#pragma once
// A skinned popup menu built from a menu template: a "menuRoot" element
// (frameSkin stretched as the frame, itemSkin behind the item under the mouse,
// sepSkin for <sep/>, iconSkin/iconSize/iconBarWidth for item icons,
// arrowSkin, margin l,t,r,b, itemHeight, minWidth, maxWidth, colorText,
// colorTextDisable, font) with "menuItem" children (id, enable, check, icon,
// colorTextDisable, font, the text as content).
// TrackPopupMenu shows it and runs until an item is chosen (its id is
// returned) or the menu is dismissed (0 is returned). Keys: Up and Down move
// between the items, Return or Space chooses, Esc dismisses.
#include <QColor>
#include <QEventLoop>
#include <QWidget>
#include <vector>

#include "toolkit/core/FontDesc.h"
#include "toolkit/qt/ISkinObj.h"

namespace pugi {
class xml_node;
}

namespace soui {

enum : unsigned { TPM_RETURNCMD = 0x0100 };

class SMenuEx : public QWidget {
public:
    SMenuEx();
    ~SMenuEx() override;

    // False when the node is not a menu root.
    bool LoadMenu(const pugi::xml_node& menuRoot);
    // Shows the menu with its top-left corner at the screen point (x, y) and
    // waits; returns the chosen id or 0. `scale` is a percentage.
    int TrackPopupMenu(unsigned flags, int x, int y, QWidget* owner = nullptr, int scale = 100);
    void EndMenu(int id);

    struct Item {
        int id = 0;
        QString text;
        bool enabled = true;
        bool checked = false;
        bool separator = false;
        int icon = -1;
        QColor colorTextDisable;
        FontDesc font;
    };
    const std::vector<Item>& Items() const { return m_items; }
    // The rectangle of item `index` in the menu's own coordinates.
    QRect ItemRect(int index) const;
    // The item under the mouse or the keyboard (Up, Down), -1 for none.
    int HoverIndex() const { return m_hover; }
    // Ends the menu with item `index` when it can be chosen (Return does this for the hovered one).
    void ChooseItem(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;
    void leaveEvent(QEvent*) override;
    int ItemAt(const QPoint& pt) const;
    void SetHover(int index);
    // The next item that can be chosen after (or before) `from`, round the end; -1 for none.
    int NextChoosable(int from, bool down) const;
    QSize ComputeSize() const;

    std::vector<Item> m_items;
    ISkinObjPtr m_frameSkin, m_sepSkin, m_itemSkin, m_iconSkin, m_arrowSkin;
    QMargins m_margin;
    QSize m_iconSize{10, 10};
    int m_itemHeight = 30;
    int m_sepHeight = 3;
    int m_iconBarWidth = 30;
    int m_minWidth = 0, m_maxWidth = 10000;
    QColor m_colorText = QColor(0x33, 0x33, 0x33);
    QColor m_colorTextDisable = QColor(0xc0, 0xc0, 0xc0);
    FontDesc m_font;
    int m_hover = -1;
    int m_result = 0;
    QEventLoop* m_loop = nullptr;
};

}  // namespace soui
