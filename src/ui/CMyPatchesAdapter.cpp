/*
 * Writes patch rows into list items and turns a click on a row's button into a call with that
 * row's tool id. SetRows swaps the rows and notifies the list, getView fills one item and leaves
 * the row's position on its button, and OnRemoveClick looks the row up again by that position.
 */
#include "ui/CMyPatchesAdapter.h"

#include "toolkit/core/Events.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/SWindow.h"

using namespace soui;

CMyPatchesAdapter::CMyPatchesAdapter(RemoveHandler onRemove) : m_onRemove(std::move(onRemove)) {}

void CMyPatchesAdapter::SetRows(std::vector<MyPatchRow> rows) {
    m_rows = std::move(rows);
    notifyDataSetChanged();
}

void CMyPatchesAdapter::getView(int position, SWindow* pItem, const pugi::xml_node& xmlTemplate) {
    if (!pItem) return;
    // A recycled item already has its children and only gets new texts; an empty one is built from
    // the template first.
    if (pItem->GetChildWindows().empty()) {
        // Children made under a shown window would stay hidden: build while hidden.
        const bool shown = !pItem->isHidden();
        if (shown) pItem->hide();
        pItem->InitFromXml(xmlTemplate);
        if (shown) pItem->show();
    }
    // Checked after the build, so a position out of range still leaves an item with its children
    // but without new texts.
    if (position < 0 || position >= getCount()) return;
    const MyPatchRow& row = m_rows[static_cast<size_t>(position)];
    if (auto* name = pItem->FindChildByName2<SStatic>("text_patchname")) name->SetWindowText(row.name);
    if (auto* detail = pItem->FindChildByName2<SStatic>("text_detail")) detail->SetWindowText(row.detail);
    if (auto* state = pItem->FindChildByName2<SStatic>("text_state")) state->SetWindowText(row.state);
    if (auto* remove = pItem->FindChildByName2<SButton>("btn_remove")) {
        remove->SetVisible(row.removable);
        remove->SetUserData(static_cast<uintptr_t>(position));
        remove->subscribeEvent(EVT_CMD, Subscriber(&CMyPatchesAdapter::OnRemoveClick, this));
    }
    pItem->SetAccessibleTexts(row.name, row.state.isEmpty() ? row.detail : row.state + QStringLiteral("，") + row.detail);
}

bool CMyPatchesAdapter::OnRemoveClick(EventArgs* evt) {
    auto* button = dynamic_cast<SWindow*>(evt ? evt->sender : nullptr);
    if (!button) return true;
    const uintptr_t index = button->GetUserData();
    // The position is checked against the current rows, since SetRows may have replaced them; a
    // stale one is swallowed as handled.
    if (index >= m_rows.size() || !m_rows[index].removable) return true;
    // The handler refreshes the rows: take the id before.
    const int32_t toolId = m_rows[index].toolId;
    if (m_onRemove) m_onRemove(toolId);
    return true;
}
