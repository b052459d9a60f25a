#pragma once
// A borderless toast: one line of text centred on an owner rectangle, which
// stays until it is clicked or Esc is pressed, or 8 seconds have passed (result
// 1). Run it with Run(owner): the toast keeps its own placement instead of
// being centred by the dialog, and is drawn at the factor of the owner's window.
#include <QString>

#include "toolkit/core/Geometry.h"
#include "toolkit/qt/SHostDialog.h"

class CKZWarningDlg : public soui::SHostDialog {
public:
    static constexpr int kCloseTimerId = 10001;
    static constexpr int kCloseAfterMs = 8000;

    CKZWarningDlg(const soui::CRect& ownerRect, const QString& message, int width, int height);

    // Builds the toast owned by `owner` (may be null) and runs it modally.
    int Run(QWidget* owner);

    // Top-left corner of a toast of `width` x `height` centred on `owner`
    // (halves truncate toward zero).
    static soui::CPoint PlaceOn(const soui::CRect& owner, int width, int height);

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    void OnLButtonUp(const QPoint&) override { EndDialog(1); }
    // Closed by the window system (a click beside the popup): gone, as at a click on it.
    void OnClose() override { EndDialog(1); }
    bool OnKeyEscape() override {
        EndDialog(1);
        return true;
    }

private:
    soui::CRect m_rcOwner;
    QString m_strMessage;
    int m_nWidth;
    int m_nHeight;
    double m_ownerScale = 1.0;
};
