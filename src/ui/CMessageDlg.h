#pragma once
// The program's message box: a title, a message and one or two buttons, all
// chosen by a mode (1 to 7). Run it with DoModal; the result is 1 for
// "btn_sure", 2 for "btn_cancel" and 3 for the close button "btn_close".
// A mode outside 1..7 keeps the layout's own title and captions.
#include <QString>

#include "toolkit/qt/SHostDialog.h"

class CMessageDlg : public soui::SHostDialog {
public:
    enum Result { kResultSure = 1, kResultCancel = 2, kResultClose = 3 };

    CMessageDlg(const QString& message, int mode);

    // The dialog's height for a message of `codeUnits` UTF-16 units.
    static int HeightFor(int codeUnits);
    static constexpr int kWidth = 340;

    bool _HandleEvent(soui::EventArgs* evt) override;

protected:
    bool OnInitDialog() override;

private:
    void ApplyButtons(int mode);

    QString m_strMessage;
    int m_nMode;
};
