#pragma once
// The adapter of a tag drop-down list: "全部" (tag id 0) and one tag set of
// the catalogue. UI thread only.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "catalogue/TagInfo.h"
#include "mainwnd/IKZComboViewCallback.h"
#include "toolkit/core/EventArgs.h"
#include "toolkit/core/SAdapterBase.h"

class CKZAdapterComboView : public soui::SAdapterBase {
public:
    explicit CKZAdapterComboView(IKZComboViewCallback* callback);

    // Appends an entry with tag id 0 and notifies.
    void AddItem(const std::u16string& text);
    // Appends the tags in ascending id order and notifies once.
    void AddItems(std::set<TagInfo> tags);
    // A copy of the entry; an empty entry when `index` is out of range.
    TagInfo GetItem(int index) const;

    int getCount() override { return static_cast<int>(m_items.size()); }
    void getView(int position, soui::SWindow* pItem, const pugi::xml_node& xmlTemplate) override;
    std::u16string getItemText(int position) override;

    std::vector<TagInfo> m_items;
    int32_t m_nComboId = 0;

private:
    bool OnItemClick(soui::EventArgs* evt);

    IKZComboViewCallback* m_pCallback;
};
