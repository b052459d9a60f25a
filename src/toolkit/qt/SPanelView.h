#pragma once
// The common part of list, tile and combo-list views: an adapter, item
// windows built from the <template> child and reused as the view scrolls or
// the data changes, selection, hover, and a skinned vertical scrollbar
// ("sbSkin" a scrollbar skin, "sbWidth" its width, 0 = none).
#include <QPointer>
#include <functional>
#include <pugixml.hpp>
#include <vector>

#include "toolkit/core/SAdapterBase.h"
#include "toolkit/qt/SItemPanel.h"
#include "toolkit/qt/SWindow.h"

namespace soui {

class SSkinScrollbar;

class SPanelView : public SWindow, public IDataSetObserver {
    SOUI_CLASS_NAME(SPanelView, SWindow, "panelview")
public:
    SPanelView();
    ~SPanelView() override;

    bool SetAttribute(const std::string& name, const std::string& value, bool loading = false) override;
    void OnInitFinished(const pugi::xml_node& node) override;
    // Takes a reference to the adapter (and drops the one to the previous adapter).
    void SetAdapter(SAdapterBase* adapter);
    SAdapterBase* GetAdapter() const { return m_pAdapter; }
    // The template the items are built from (also settable by code).
    void SetTemplate(const pugi::xml_node& node);
    const pugi::xml_node GetTemplate() const { return m_template.document_element(); }

    int GetSel() const { return m_nSel; }
    void SetSel(int index);
    // The item window that shows `index` now; null when it is not on screen.
    SItemPanel* GetItemPanel(int index) const;
    int GetScrollPos() const { return m_nScrollPos; }
    void SetScrollPos(int pos);
    int GetScrollRange() const;  // the largest scroll position
    void EnsureVisible(int index);
    int GetItemCount() const { return m_nCount; }

    // ---- keyboard: the view is one stop of the focus chain, its items take the focus
    // The item the Tab key lands on: the last focused one, else the selected,
    // else the first on screen; null without items.
    SItemPanel* FocusTarget() const;
    // Scrolls item `index` (clamped) into view and focuses it; false without items.
    bool FocusItem(int index);
    // The item an arrow, Home or End key leads to from `index` (itself at an edge).
    virtual int NeighbourIndex(int index, int key) const;
    void SetFocusIndex(int index) { m_nFocusIndex = index; }

    void onChanged() override;
    void onInvalidated() override;
    virtual void OnItemClick(SItemPanel* panel);
    // Called after a click has selected an item (the combo view closes its list).
    void SetOnItemClicked(std::function<void(int)> fn) { m_onItemClicked = std::move(fn); }
    void UpdateChildrenPosition() override;

protected:
    // Item geometry of the concrete view, in content coordinates.
    virtual QRect ItemRect(int index, int viewWidth) const = 0;
    virtual int ContentHeight(int viewWidth) const = 0;
    int ViewWidth() const;
    void RefreshItems();
    void OnPaintContent(QPainter& painter) override;
    void wheelEvent(QWheelEvent* e) override;
    void RelayMoveAt(const QPoint& pt);
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QRect ScrollbarRect() const;
    QRect ThumbRect() const;
    bool ScrollbarVisible() const;

    SAdapterBase* m_pAdapter = nullptr;
    pugi::xml_document m_template;
    std::vector<SItemPanel*> m_pool;      // every item window made so far
    int m_nCount = 0;
    int m_nSel = -1;
    int m_nScrollPos = 0;
    int m_nWheelRest = 0;  // wheel units not yet turned into pixels
    static constexpr int kWheelStep = 40;
    std::shared_ptr<SSkinScrollbar> m_pSbSkin;
    int m_nSbWidth = 8;
    bool m_bDraggingThumb = false;
    int m_nDragStartY = 0, m_nDragStartPos = 0;
    QColor m_colorItemHover, m_colorItemSel;
    bool m_bRefreshing = false;
    bool m_bRefreshAgain = false;
    std::function<void(int)> m_onItemClicked;
    int m_nFocusIndex = -1;
};

}  // namespace soui
