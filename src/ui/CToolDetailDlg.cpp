/*
 * Fills the dialog's named controls once from m_details when the window is made; afterwards only
 * the picture can change. SetPicture works on both sides of that moment: it stores the picture
 * first, so one that arrives early is shown later by OnInitDialog. Clicks are matched by control
 * name, and events not handled here go on to SHostDialog.
 */
#include "ui/CToolDetailDlg.h"

#include "toolkit/core/Events.h"
#include "toolkit/qt/SButton.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/qt/SStatic.h"

CToolDetailDlg::CToolDetailDlg(Details details, LinkOpener openLink)
    : soui::SHostDialog("LAYOUT:XML_DLG_TOOLDETAIL"), m_details(std::move(details)), m_openLink(std::move(openLink)) {}

QString CToolDetailDlg::ConflictText(const QStringList& conflicts) {
    if (conflicts.isEmpty()) return QStringLiteral("与其他补丁没有冲突");
    return QStringLiteral("与以下补丁冲突：") + conflicts.join(QStringLiteral("、"));
}

void CToolDetailDlg::SetText(const char* name, const QString& text) {
    // A layout that lacks the named control is passed over, so the other texts still get filled
    // in.
    if (auto* line = FindChildByName2<soui::SStatic>(name)) line->SetWindowText(text);
}

bool CToolDetailDlg::OnInitDialog() {
    SetWindowText(m_details.name);
    SetText("text_tooltitle", m_details.title.isEmpty() ? m_details.name : m_details.title);
    SetText("text_modname", m_details.name);
    SetText("text_score", m_details.score);
    SetText("text_count", m_details.count);
    SetText("text_size", m_details.size);
    SetText("text_conflicts", ConflictText(m_details.conflicts));
    if (auto* link = FindChildByName2<soui::SButton>("btn_toolurl")) {
        link->SetWindowText(m_details.url);
        link->SetVisible(!m_details.url.isEmpty());
    }
    SetAccessibleDescription(m_details.title);
    // Goes back through SetPicture to reach the image control; with no picture yet, the layout's
    // own image is left alone.
    if (m_details.picture) SetPicture(m_details.picture);
    return true;
}

void CToolDetailDlg::SetPicture(IBitmapPtr picture) {
    m_details.picture = picture;
    if (!IsWindow()) return;  // shown when the window is made
    if (auto* pic = FindChildByName2<soui::SImageWnd>("detail_pic")) pic->SetImage(std::move(picture));
}

bool CToolDetailDlg::_HandleEvent(soui::EventArgs* evt) {
    if (evt->GetID() == soui::EVT_CMD) {
        if (evt->nameFrom == "btn_close") {
            EndDialog(IDCANCEL_CODE);
            return true;
        }
        if (evt->nameFrom == "btn_toolurl") {
            // The click counts as handled even without an opener or an address, so it does not
            // travel on to the base class.
            if (m_openLink && !m_details.url.isEmpty()) m_openLink(m_details.url);
            return true;
        }
    }
    return soui::SHostDialog::_HandleEvent(evt);
}
