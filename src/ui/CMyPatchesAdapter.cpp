/*
 * Fills list items from a vector of rows and turns a button click back into a tool id and an
 * action. getView leaves the row's index in each button's user data, and OnActionClick uses that
 * index to find the row again. Both walk the same table, which ties a button's name to its action
 * and to the row flag that shows it.
 */
#include "ui/CMyPatchesAdapter.h"

#include "toolkit/core/Events.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/SWindow.h"

using namespace soui;

namespace {

// `shown` points to a bool member of MyPatchRow, so `row.*entry.shown` reads the flag that belongs
// to this button.
struct ActionButton {
    const char* name;
    MyPatchAction action;
    bool MyPatchRow::*shown;
};

const ActionButton kButtons[] = {
    {"btn_repair", MyPatchAction::Repair, &MyPatchRow::repairable},
    {"btn_update", MyPatchAction::Update, &MyPatchRow::updatable},
    {"btn_rollback", MyPatchAction::Rollback, &MyPatchRow::rollbackable},
    {"btn_pin", MyPatchAction::Pin, &MyPatchRow::removable},
    {"btn_top", MyPatchAction::Raise, &MyPatchRow::raisable},
    {"btn_remove", MyPatchAction::Remove, &MyPatchRow::removable},
};

}  // namespace

CMyPatchesAdapter::CMyPatchesAdapter(ActionHandler onAction) : m_onAction(std::move(onAction)) {}

void CMyPatchesAdapter::SetRows(std::vector<MyPatchRow> rows) {
    m_rows = std::move(rows);
    notifyDataSetChanged();
}

void CMyPatchesAdapter::getView(int position, SWindow* pItem, const pugi::xml_node& xmlTemplate) {
    if (!pItem) return;
    // The template is expanded only while the item has no children; an item that is passed in
    // again keeps its controls and just gets new texts and flags.
    if (pItem->GetChildWindows().empty()) {
        // Children made under a shown window would stay hidden: build while hidden.
        const bool shown = !pItem->isHidden();
        if (shown) pItem->hide();
        pItem->InitFromXml(xmlTemplate);
        if (shown) pItem->show();
    }
    if (position < 0 || position >= getCount()) return;
    const MyPatchRow& row = m_rows[static_cast<size_t>(position)];
    if (auto* name = pItem->FindChildByName2<SStatic>("text_patchname")) name->SetWindowText(row.name);
    if (auto* detail = pItem->FindChildByName2<SStatic>("text_detail")) detail->SetWindowText(row.detail);
    if (auto* state = pItem->FindChildByName2<SStatic>("text_state")) state->SetWindowText(row.state);
    for (const ActionButton& entry : kButtons) {
        auto* button = pItem->FindChildByName2<SButton>(entry.name);
        if (!button) continue;
        button->SetVisible(row.*entry.shown);
        // Written on every call, since a reused item may now stand for another row.
        button->SetUserData(static_cast<uintptr_t>(position));
        if (entry.action == MyPatchAction::Pin) button->SetWindowText(row.pinned ? QStringLiteral("取消固定") : QStringLiteral("固定"));
        button->subscribeEvent(EVT_CMD, Subscriber(&CMyPatchesAdapter::OnActionClick, this));
    }
    pItem->SetAccessibleTexts(row.name, row.state.isEmpty() ? row.detail : row.state + QStringLiteral("，") + row.detail);
}

bool CMyPatchesAdapter::OnActionClick(EventArgs* evt) {
    auto* button = dynamic_cast<SWindow*>(evt ? evt->sender : nullptr);
    if (!button) return true;
    const uintptr_t index = button->GetUserData();
    // The index may date from before SetRows installed a shorter list; such a click is swallowed.
    if (index >= m_rows.size()) return true;
    for (const ActionButton& entry : kButtons) {
        // The flag is tested again at click time, because the rows may have changed since the
        // button was shown.
        if (button->GetName() != entry.name || !(m_rows[index].*entry.shown)) continue;
        // The handler refreshes the rows: take the id before.
        const int32_t toolId = m_rows[index].toolId;
        if (m_onAction) m_onAction(toolId, entry.action);
        // The handler may have replaced m_rows, so the loop must not go on reading them.
        break;
    }
    return true;
}
