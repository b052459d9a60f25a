#pragma once
// The window of one item of a list, tile or combo view, built from the
// view's item template. A click selects the item in its view and fires
// "on_itempanel_click"; "colorHover" and "colorSelected" paint its background.
#include "toolkit/qt/SWindow.h"

namespace soui {

class SPanelView;

class SItemPanel : public SWindow {
    SOUI_CLASS_NAME(SItemPanel, SWindow, "itempanel")
public:
    explicit SItemPanel(SPanelView* view);
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    int GetItemIndex() const { return m_nIndex; }
    void SetItemIndex(int index) { m_nIndex = index; }
    void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    SPanelView* GetView() const { return m_pView; }
    // The item's switch: its visible child whose accessible role is "checkbox".
    SWindow* FindSwitch() const;

protected:
    void OnClick() override;
    void OnPaintBackground(QPainter& painter) override;
    // Arrows, Home and End move between items; Space turns the switch; Enter clicks.
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

    SPanelView* m_pView;
    int m_nIndex = -1;
    bool m_bSelected = false;
    QColor m_colorHover;
    QColor m_colorSelected;

public:
    void SetItemColors(const QColor& hover, const QColor& selected) {
        if (hover.isValid()) m_colorHover = hover;
        if (selected.isValid()) m_colorSelected = selected;
    }
};

}  // namespace soui
