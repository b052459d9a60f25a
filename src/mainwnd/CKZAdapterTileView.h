#pragma once
// The adapter of the tile view "mod_titleview": one page of tools as tiles,
// and the set of tools turned on (which outlives page changes). Id 0 shows the
// layout's promotional tile. A tile whose id has no catalogue record stays as
// its item window was. A click on a patch's picture asks the owner for its
// details. It notes the size its pictures are drawn at, so that icons need be
// decoded no larger. UI thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "catalogue/ToolInfo.h"
#include "mainwnd/IModTileViewCallback.h"
#include "toolkit/core/EventArgs.h"
#include "toolkit/core/SAdapterBase.h"

class QObject;
class QPoint;

class CKZAdapterTileView : public soui::SAdapterBase {
public:
    explicit CKZAdapterTileView(IModTileViewCallback* callback);
    ~CKZAdapterTileView() override;

    // Appends the tools' ids in order and notifies (the list is not emptied first).
    void SetTools(std::vector<ToolInfo> tools);
    bool IsSelected(int32_t id) const { return m_selected.count(id) > 0; }
    // Takes `id` out of the turned-on set; notifies in any case.
    void Deselect(int32_t id);
    // The size a tile's picture is drawn at, in device pixels; empty until a
    // tile has been laid out.
    int PictureWidth() const { return m_pictureWidth; }
    int PictureHeight() const { return m_pictureHeight; }

    int getCount() override { return static_cast<int>(m_ids.size()); }
    void getView(int position, soui::SWindow* pItem, const pugi::xml_node& xmlTemplate) override;

    std::vector<int32_t> m_ids;
    std::set<int32_t> m_selected;

private:
    bool OnTurnOnClick(soui::EventArgs* evt);
    bool OnTurnOffClick(soui::EventArgs* evt);
    // The clicked button's position, or -1 when it names no tile.
    int ClickedIndex(soui::EventArgs* evt) const;
    // A left click on an item ended at `pos`: over its picture, the owner
    // hears of it once the click is done.
    void OnItemClickReleased(soui::SWindow& item, const QPoint& pos);

    IModTileViewCallback* m_pCallback;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    std::unique_ptr<QObject> m_pPictureClicks;  // watches the item windows' clicks
};
