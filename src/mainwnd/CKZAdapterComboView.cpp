/*
 * Supplies a drop-down list with tag entries and reports which one was clicked. getView builds an
 * item window, writes the tag name into it and stores the position as the window's user data;
 * OnItemClick reads that position back and passes it on with m_nComboId, which tells the owner
 * which list was used.
 */
#include "mainwnd/CKZAdapterComboView.h"

#include "mainwnd/ItemTemplate.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/SWindow.h"

using namespace soui;

CKZAdapterComboView::CKZAdapterComboView(IKZComboViewCallback* callback) : m_pCallback(callback) {}

void CKZAdapterComboView::AddItem(const std::u16string& text) {
    TagInfo tag;
    tag.tagName = text;
    tag.tagId = 0;
    m_items.push_back(tag);
    notifyDataSetChanged();
}

void CKZAdapterComboView::AddItems(std::set<TagInfo> tags) {
    m_items.insert(m_items.end(), tags.begin(), tags.end());
    notifyDataSetChanged();
}

TagInfo CKZAdapterComboView::GetItem(int index) const {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return {};
    return m_items[static_cast<size_t>(index)];
}

std::u16string CKZAdapterComboView::getItemText(int position) { return GetItem(position).tagName; }

void CKZAdapterComboView::getView(int position, SWindow* pItem, const pugi::xml_node& xmlTemplate) {
    if (!pItem) return;
    BuildItemFromTemplate(*pItem, xmlTemplate);
    if (position < 0 || position >= getCount()) return;
    // The template's text carries no name; it is the item's first text child.
    SWindow* text = pItem->FindChildByID(1);
    if (!text) {
        for (SWindow* child : pItem->GetChildWindows())
            if (child->IsClass(SStatic::GetClassName())) {
                text = child;
                break;
            }
    }
    if (text) text->SetWindowText(QString::fromStdU16String(m_items[static_cast<size_t>(position)].tagName));
    pItem->SetUserData(static_cast<uintptr_t>(position));
    pItem->subscribeEvent(EVT_ITEMPANEL_CLICK, Subscriber(&CKZAdapterComboView::OnItemClick, this));
}

bool CKZAdapterComboView::OnItemClick(EventArgs* evt) {
    auto* panel = dynamic_cast<SWindow*>(evt ? evt->sender : nullptr);
    if (!panel) return true;
    uintptr_t index = panel->GetUserData();
    // The index is checked against the current list, which may have shrunk since the item was
    // built. A click outside it is consumed without a callback.
    if (index < m_items.size() && m_pCallback) m_pCallback->OnComboSelChanged(static_cast<int>(index), m_nComboId);
    return true;
}
