#pragma once
// The rows of one list of the my-patches window: a patch's name, a detail
// line, its state and, for patches in the game, the buttons "修复", "更新",
// "回退", "固定" / "取消固定", "置顶" and "移除", each shown where it applies;
// a click reports the row's tool id and the action to the owner. UI thread only.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/core/EventArgs.h"
#include "toolkit/core/SAdapterBase.h"

enum class MyPatchAction { Remove, Repair, Update, Rollback, Pin, Raise };

struct MyPatchRow {
    int32_t toolId = 0;      // 0 for a folder of the output folder
    QString name;
    QString detail;          // version, files, where they are, overlaps
    QString state;           // of a patch in the game: as the deploy status says
    bool removable = false;  // shows "移除" (and "固定" / "取消固定")
    bool repairable = false; // a file is missing or changed: shows "修复"
    bool updatable = false;  // the catalogue has another version and it is not pinned: shows "更新"
    bool rollbackable = false;  // a previous version is kept: shows "回退"
    bool pinned = false;     // "取消固定" in place of "固定"
    bool raisable = false;   // another patch covers one of its files: shows "置顶"
};

class CMyPatchesAdapter : public soui::SAdapterBase {
public:
    using ActionHandler = std::function<void(int32_t toolId, MyPatchAction action)>;
    explicit CMyPatchesAdapter(ActionHandler onAction);

    // Replaces the rows and notifies.
    void SetRows(std::vector<MyPatchRow> rows);
    const std::vector<MyPatchRow>& Rows() const { return m_rows; }

    int getCount() override { return static_cast<int>(m_rows.size()); }
    void getView(int position, soui::SWindow* pItem, const pugi::xml_node& xmlTemplate) override;

private:
    bool OnActionClick(soui::EventArgs* evt);

    std::vector<MyPatchRow> m_rows;
    ActionHandler m_onAction;
};
