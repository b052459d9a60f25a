#pragma once
// The rows of one list of the my-patches window: a patch's name, a detail
// line, its state and, for patches in the game, the "移除" button, which
// reports the row's tool id to the owner. UI thread only.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/core/EventArgs.h"
#include "toolkit/core/SAdapterBase.h"

struct MyPatchRow {
    int32_t toolId = 0;      // 0 for a folder of the output folder
    QString name;
    QString detail;          // files, and where they are
    QString state;           // of a patch in the game: as the deploy status says
    bool removable = false;  // shows "移除"
};

class CMyPatchesAdapter : public soui::SAdapterBase {
public:
    using RemoveHandler = std::function<void(int32_t toolId)>;
    explicit CMyPatchesAdapter(RemoveHandler onRemove);

    // Replaces the rows and notifies.
    void SetRows(std::vector<MyPatchRow> rows);
    const std::vector<MyPatchRow>& Rows() const { return m_rows; }

    int getCount() override { return static_cast<int>(m_rows.size()); }
    void getView(int position, soui::SWindow* pItem, const pugi::xml_node& xmlTemplate) override;

private:
    bool OnRemoveClick(soui::EventArgs* evt);

    std::vector<MyPatchRow> m_rows;
    RemoveHandler m_onRemove;
};
