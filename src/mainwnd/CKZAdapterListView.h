#pragma once
// The adapter of the selection list "lv_selected": the tools turned on, in
// the order they were turned on (the order of the apply request). The state
// store keeps the icons of the listed tools while they are listed. UI thread only.
#include <cstdint>
#include <vector>

#include "mainwnd/IModListViewCallback.h"
#include "toolkit/core/EventArgs.h"
#include "toolkit/core/SAdapterBase.h"

class CKZAdapterListView : public soui::SAdapterBase {
public:
    explicit CKZAdapterListView(IModListViewCallback* callback);

    // Appends `id` (repeats are not refused) and notifies.
    void AddTool(int32_t id);
    // Removes the first `id` and notifies; an absent id changes nothing and
    // notifies nobody.
    void RemoveTool(int32_t id);
    std::vector<int32_t> GetToolIds() const { return m_ids; }

    int getCount() override { return static_cast<int>(m_ids.size()); }
    void getView(int position, soui::SWindow* pItem, const pugi::xml_node& xmlTemplate) override;

    std::vector<int32_t> m_ids;

private:
    bool OnTurnOffClick(soui::EventArgs* evt);
    // Tells the state store's icon map which tools are listed.
    void KeepIcons() const;

    IModListViewCallback* m_pCallback;
};
