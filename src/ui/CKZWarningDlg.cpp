/*
 * Shows a modal message over an owner rectangle and lets a timer end it. Run anchors the window
 * and notes the owner's scale before DoModal; OnInitDialog fixes the size, applies the scale and
 * only then moves the window, because centring needs the final width and height.
 */
#include "ui/CKZWarningDlg.h"

#include "toolkit/qt/SStatic.h"

CKZWarningDlg::CKZWarningDlg(const soui::CRect& ownerRect, const QString& message, int width, int height)
    : soui::SHostDialog("LAYOUT:XML_DLG_WARNNING"),
      m_rcOwner(ownerRect),
      m_strMessage(message),
      m_nWidth(width),
      m_nHeight(height) {
    m_bOwnPlacement = true;
}

// An owner from 100 to 500 and a width of 200 give left = 100 + (400 - 200) / 2 = 200; a width of
// 500 gives 50, overhanging both sides equally.
soui::CPoint CKZWarningDlg::PlaceOn(const soui::CRect& owner, int width, int height) {
    return {owner.left + (owner.right - owner.left - width) / 2, owner.top + (owner.bottom - owner.top - height) / 2};
}

int CKZWarningDlg::Run(QWidget* owner) {
    // Created here, owned; run without one so that DoModal keeps the placement.
    if (!IsWindow() && !Create(owner))
        return -1;
    // Over the owner's window, wherever the compositor keeps that.
    AnchorToOwnerWindow(owner, true);
    if (auto* host = owner ? dynamic_cast<soui::SHostWnd*>(owner->window()) : nullptr) m_ownerScale = host->Scale();
    return DoModal(nullptr);
}

bool CKZWarningDlg::OnInitDialog() {
    m_szLayout = QSize(m_nWidth, m_nHeight);
    setFixedSize(m_szLayout);
    if (m_ownerScale != 1.0 && m_ownerScale > 0.0) DrawAtScale(m_ownerScale);
    const soui::CPoint at = PlaceOn(m_rcOwner, width(), height());
    move(at.x, at.y);
    if (auto* text = FindChildByName2<soui::SStatic>("text_login_tip"))
        text->SetWindowText(m_strMessage);
    SetTimer(kCloseTimerId, kCloseAfterMs);
    return true;
}

void CKZWarningDlg::OnTimer(int id) {
    if (id == kCloseTimerId) {
        // Stopped first, so the timer cannot fire again while the dialog ends.
        KillTimer(kCloseTimerId);
        EndDialog(1);
        return;
    }
    soui::SHostDialog::OnTimer(id);
}
