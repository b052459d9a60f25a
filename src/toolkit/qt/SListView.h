#pragma once
// "listview": one row per item, "itemHeight" high (else the template's
// "itemHeight"/"height"), as wide as the view.
#include "toolkit/qt/SPanelView.h"

namespace soui {

class SListView : public SPanelView {
    SOUI_CLASS_NAME(SListView, SPanelView, "listview")
public:
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    void OnInitFinished(const pugi::xml_node& node) override;
    int GetItemHeight() const { return m_nItemHeight; }

protected:
    QRect ItemRect(int index, int viewWidth) const override;
    int ContentHeight(int viewWidth) const override;
    int m_nItemHeight = 30;
};

// "tileview": items of "itemWidth" x "itemHeight" (else the template's
// "width"/"height") in rows, as many per row as fit ("marginSize" apart).
class STileView : public SPanelView {
    SOUI_CLASS_NAME(STileView, SPanelView, "tileview")
public:
    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    void OnInitFinished(const pugi::xml_node& node) override;
    int Columns(int viewWidth) const;
    // Left and right along the rows, up and down by a row.
    int NeighbourIndex(int index, int key) const override;

protected:
    QRect ItemRect(int index, int viewWidth) const override;
    int ContentHeight(int viewWidth) const override;
    int m_nItemWidth = 100;
    int m_nItemHeight = 100;
    int m_nMarginSize = 0;
};

}  // namespace soui
