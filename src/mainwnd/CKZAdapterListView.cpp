/*
 * Shows the turned-on tools as rows built from m_ids, looking up each record and icon in CAppData
 * when the row is drawn. Each change to the list made here runs KeepIcons() before it notifies, so
 * the icon map knows the new selection by the time rows are rebuilt. A row's button carries its
 * position, which OnTurnOffClick() turns back into an entry.
 */
#include "mainwnd/CKZAdapterListView.h"

#include <algorithm>

#include "state/CAppData.h"
#include "mainwnd/ItemTemplate.h"
#include "mainwnd/ToolItemTexts.h"
#include "toolkit/qt/SImageButton.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/qt/SWindow.h"

using namespace soui;

CKZAdapterListView::CKZAdapterListView(IModListViewCallback* callback) : m_pCallback(callback) {}

void CKZAdapterListView::AddTool(int32_t id) {
    m_ids.push_back(id);
    KeepIcons();
    notifyDataSetChanged();
}

void CKZAdapterListView::KeepIcons() const { CAppData::GetInstance().m_mapToolIcons.SetSelected(m_ids); }

void CKZAdapterListView::RemoveTool(int32_t id) {
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end()) return;
    m_ids.erase(it);
    KeepIcons();
    notifyDataSetChanged();
}

void CKZAdapterListView::getView(int position, SWindow* pItem, const pugi::xml_node& xmlTemplate) {
    if (!pItem) return;
    BuildItemFromTemplate(*pItem, xmlTemplate);
    if (position < 0 || position >= getCount()) return;
    const int32_t id = m_ids[static_cast<size_t>(position)];
    CAppData& app = CAppData::GetInstance();
    auto found = app.m_mapListTools.find(id);
    // Without a record there is nothing to fill in, so the row stays as the template built it.
    if (found == app.m_mapListTools.end()) return;

    SWindow* row = pItem->FindChildByName2<SWindow>("listview_wnd");
    if (!row) return;
    auto* pic = row->FindChildByName2<SImageWnd>("mod_pic");
    if (!pic) return;
    if (IBitmapPtr icon = app.m_mapToolIcons.Find(id)) pic->SetImage(std::move(icon));

    if (auto* off = row->FindChildByName2<SImageButton>("btn_turnoff")) {
        // The position is good only for the current order of m_ids; the notification after a
        // change lets the rows be given new ones.
        off->SetUserData(static_cast<uintptr_t>(position));
        off->subscribeEvent(EVT_CMD, Subscriber(&CKZAdapterListView::OnTurnOffClick, this));
    }
    FillToolTexts(*row, *row, found->second);
    SetToolAccessibleTexts(*pItem, found->second);
}

bool CKZAdapterListView::OnTurnOffClick(EventArgs* evt) {
    auto* button = dynamic_cast<SWindow*>(evt ? evt->sender : nullptr);
    if (!button) return true;
    uintptr_t index = button->GetUserData();
    if (index >= m_ids.size()) return true;
    // Called before the removal, so the owner can still look the tool up by index: with ids 5, 9,
    // 12 and index 1 it finds 9, and the erase then leaves 5, 12.
    if (m_pCallback) m_pCallback->OnListTurnOff(static_cast<int>(index));
    // The owner may have changed the list meanwhile; remove the row only while it is there.
    if (index < m_ids.size()) {
        m_ids.erase(m_ids.begin() + static_cast<std::ptrdiff_t>(index));
        KeepIcons();
        notifyDataSetChanged();
    }
    return true;
}
