// The main window's tag tabs, search box, page bar and (hidden) combo views.
#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "state/CAppData.h"
#include "mainwnd/CKZAdapterComboView.h"
#include "mainwnd/CKZAdapterTileView.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/PageBarLayout.h"
#include "platform/DebugOutput.h"
#include "platform/TextCodec.h"
#include "report/ReportEvents.h"
#include "toolkit/core/Events.h"
#include "toolkit/qt/SComboView.h"
#include "toolkit/qt/SEdit.h"
#include "toolkit/qt/SListView.h"

using namespace soui;

namespace {

// A state change that checked its sender.
bool BecameChecked(const EventSwndStateChanged& evt) {
    // CheckState looks at whether the check bit took part in the change, the second test at
    // whether it is set now, so the radio that loses its check is passed over. A sender without a
    // name is refused because the handlers look it up by name.
    return evt.CheckState(WndState_Check) && (evt.dwNewState & WndState_Check) && !evt.nameFrom.empty();
}

// The layout counts from 1 while the arrays of PageBarState count from 0: index 0 gives
// "btn_page1".
std::string PageButtonName(int index) { return "btn_page" + std::to_string(index + 1); }

}  // namespace

// The tag filter and the search text must already be in CAppData when this is called, which is why
// the callers store them first.
void CMainDlg::ShowFirstPage() { RequestTiles(1, true); }

void CMainDlg::OnTagChanged(EventSwndStateChanged& evt) {
    if (!BecameChecked(evt)) return;
    // Before the tags come a tab's id is not known: the click waits for them.
    if (!m_bTagsRead) {
        // Only the fact that a tab was clicked is kept, not which one, so several early clicks
        // leave a single pending request.
        m_bTabPending = true;
        ShowLoadingSoon();
        return;
    }
    RequestTab(FindChildByName2<SWindow>(evt.nameFrom));
}

// The tab's caption is the key to its tag id, so the text shown on a tab has to match the tag's
// name. A null tab, as from a failed lookup by name, changes nothing.
void CMainDlg::RequestTab(SWindow* tab) {
    if (!tab) return;
    const std::u16string caption = tab->GetWindowText().toStdU16String();
    CAppData& app = CAppData::GetInstance();
    std::string tagId = app.GetTagIdByName(caption);
    // Changing the tab also takes over what stands in the search box, even if the search button
    // was not pressed.
    if (auto* edit = FindChildByName2<SEdit>("edit_search"))
        app.m_strSearchText = platform::WideToAnsi(edit->GetWindowText().toStdU16String());
    ReportTagSelect(platform::WideToAnsi(caption));
    app.m_strTagFilter = tagId;
    ShowFirstPage();
}

// The tag filter is left alone, so a search stays within the current tab. An empty box drops the
// search text, sends no search report and still asks for the first page again.
void CMainDlg::OnBtnSearch() {
    auto* edit = FindChildByName2<SEdit>("edit_search");
    if (!edit) return;
    std::string text = platform::WideToAnsi(edit->GetWindowText().toStdU16String());
    CAppData& app = CAppData::GetInstance();
    if (!text.empty()) {
        ReportSearch(text);
        app.m_strSearchText = CAppData::AnsiToUtf8(text);
    } else {
        app.m_strSearchText.clear();
    }
    ShowFirstPage();
}

void CMainDlg::UpdatePageBar(int32_t pages) {
    // Kept because OnPageChanged and OnKeyPage check against this total later.
    m_nTotalPages = pages;
    ApplyPageBar(PageBarForPages(pages));
}

void CMainDlg::ApplyPageBar(const PageBarState& state) {
    SWindow* bar = FindChildByName2<SWindow>("wnd_page");
    if (bar) {
        for (int i = 0; i < PageBarState::kButtons; ++i) {
            SWindow* button = bar->FindChildByName(PageButtonName(i));
            if (!button) continue;
            // A caption of 0 means no new number: the button keeps its old text, and its
            // visibility is set separately.
            if (state.captions[i] != 0) button->SetWindowText(QString::number(state.captions[i]));
            button->SetVisible(state.shown[i]);
        }
        if (SWindow* front = bar->FindChildByName("ect_front")) front->SetVisible(state.frontShown);
        if (SWindow* back = bar->FindChildByName("ect_back")) back->SetVisible(state.backShown);
        // Without a width the bar stays where it was. Otherwise two values around half the width
        // go into the position: a width of 300 gives 148 and 152.
        if (state.width > 0) {
            char pos[64];
            std::snprintf(pos, sizeof pos, PageBarPosFormat(), state.width / 2 - 2, state.width / 2 + 2);
            bar->SetAttribute("pos", pos);
        }
    }
    // A negative index leaves the check where it is. The check moves after the captions are
    // renewed, so the checked button already carries its new number.
    if (state.checkIndex >= 0)
        if (SWindow* checked = FindChildByName(PageButtonName(state.checkIndex))) checked->SetCheck(true);
}

void CMainDlg::OnPageChanged(EventSwndStateChanged& evt) {
    // A radio checked by the program has no hover or press bits in its old state.
    if (!BecameChecked(evt) || evt.dwOldState == 0) return;
    SWindow* button = FindChildByName2<SWindow>(evt.nameFrom);
    if (!button) return;
    // The page comes from the caption and not from the button's name, because ApplyPageBar
    // renumbers the buttons as the bar moves.
    const int page = std::atoi(button->GetWindowText().toStdString().c_str());
    platform::OutputDebugStringA("Page:" + std::to_string(page) + " dwOldState:" + std::to_string(evt.dwOldState) +
                                 " dwNewState:" + std::to_string(evt.dwNewState) + "\n");
    // Up to 7 pages the captions stay as they are; from 8 on the bar is laid out anew around the
    // chosen page.
    if (m_nTotalPages > 7) ApplyPageBar(PageBarAroundPage(m_nTotalPages, page));
    RequestTiles(page, false);
}

// False means the key was not used, as when the focus is outside the tile view. True also covers a
// key that was taken but had no page to go to.
bool CMainDlg::OnKeyPage(bool next) {
    auto* tiles = FindChildByName2<STileView>("mod_titleview");
    auto* bar = FindChildByName2<SWindow>("wnd_page");
    QWidget* focus = QApplication::focusWidget();
    if (!tiles || !bar || !focus || !tiles->isAncestorOf(focus)) return false;
    int page = 1;
    for (SWindow* button : bar->GetChildWindows())
        if (button->IsClass("radio") && button->IsChecked()) page = button->GetWindowText().toInt();
    const int wanted = page + (next ? 1 : -1);
    // At either end the key is used up without a request: on page 7 of 7, "next" wants 8 and stops
    // here.
    if (wanted < 1 || wanted > m_nTotalPages) return true;
    // The page bar's own button, so that the bar follows as after a click.
    for (SWindow* button : bar->GetChildWindows())
        if (button->IsClass("radio") && button->IsVisible() && button->GetWindowText().toInt() == wanted)
            button->PerformClick();
    return true;
}

void CMainDlg::OnComboSelChanged(int nIndex, int nComboId) {
    // The combo views are hidden in the layout; these paths serve layouts that show them.
    CAppData& app = CAppData::GetInstance();
    if (nComboId == 1) {
        int32_t tagId = 0;
        // The second combo's tag wins; only when it is 0 does the first combo's new item count. If
        // that is 0 as well, an empty string is passed instead of "0".
        if (m_pComboViews[1] && m_pComboAdapters[1]) tagId = m_pComboAdapters[1]->GetItem(m_pComboViews[1]->GetCurSel()).tagId;
        if (tagId == 0 && m_pComboAdapters[0]) tagId = m_pComboAdapters[0]->GetItem(nIndex).tagId;
        RequestToolsByTag(tagId ? std::to_string(tagId) : std::string());
    } else if (nComboId == 2 && m_pComboAdapters[1]) {
        TagInfo tag = m_pComboAdapters[1]->GetItem(nIndex);
        ReportTagSelect(platform::WideToAnsi(tag.tagName));
        app.m_strTagFilter = tag.tagId ? std::to_string(tag.tagId) : std::string();
        ShowFirstPage();
    }
}
