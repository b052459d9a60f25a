#pragma once
// "comboview": a box that shows the chosen item's text (or "cueText") with a
// drop button ("btnSkin"), and a drop-down list view built from the
// <liststyle> child (its attributes and its <template>), "dropHeight" high.
// "dropDown", "animateTime" are accepted; the list opens without animation.
// The adapter belongs to the list (GetListView()->SetAdapter or SetAdapter).
#include <QPointer>

#include "toolkit/qt/SListView.h"
#include "toolkit/qt/SWindow.h"

namespace soui {

class SComboView : public SWindow {
    SOUI_CLASS_NAME(SComboView, SWindow, "comboview")
public:
    SComboView();
    ~SComboView() override;
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    void OnInitFinished(const pugi::xml_node& node) override;

    SListView* GetListView() const { return m_pListView; }
    void SetAdapter(SAdapterBase* adapter) { m_pListView->SetAdapter(adapter); }
    // Selects an item and shows its text; -1 clears the choice. False when out of range.
    bool SetCurSel(int index);
    int GetCurSel() const { return m_nCurSel; }
    QString GetCueText() const { return m_strCue; }
    void DropDown();
    void CloseUp();
    bool IsDropped() const;

protected:
    void OnClick() override;
    void OnPaintContent(QPainter& painter) override;
    QRect ButtonRect() const;

    QWidget* m_pPopup;
    SListView* m_pListView;
    ISkinObjPtr m_pBtnSkin;
    QString m_strCue;
    int m_nDropHeight = 200;
    int m_nCurSel = -1;
};

}  // namespace soui
