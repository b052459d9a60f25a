#include "ui/CKZWarningDlg.h"

#include "toolkit/qt/SStatic.h"

CKZWarningDlg::CKZWarningDlg(const soui::CRect& ownerRect, const QString& message, int width, int height)
    : soui::SHostDialog("LAYOUT:XML_DLG_WARNNING"),
      m_rcOwner(ownerRect),
      m_strMessage(message),
      m_nWidth(width),
      m_nHeight(height) {}

soui::CPoint CKZWarningDlg::PlaceOn(const soui::CRect& owner, int width, int height) {
    return {owner.left + (owner.right - owner.left - width) / 2, owner.top + (owner.bottom - owner.top - height) / 2};
}

int CKZWarningDlg::Run(QWidget* owner) {
    // Created here so that DoModal, given no owner, leaves the placement alone.
    if (!IsWindow() && !Create(owner))
        return -1;
    return DoModal(nullptr);
}

bool CKZWarningDlg::OnInitDialog() {
    const soui::CPoint at = PlaceOn(m_rcOwner, m_nWidth, m_nHeight);
    setFixedSize(m_nWidth, m_nHeight);
    move(at.x, at.y);
    if (auto* text = FindChildByName2<soui::SStatic>("text_login_tip"))
        text->SetWindowText(m_strMessage);
    SetTimer(kCloseTimerId, kCloseAfterMs);
    return true;
}

void CKZWarningDlg::OnTimer(int id) {
    if (id == kCloseTimerId) {
        KillTimer(kCloseTimerId);
        EndDialog(1);
        return;
    }
    soui::SHostDialog::OnTimer(id);
}
