#pragma once
// The program's message box: a title, a message and one or two buttons, all
// chosen by a mode (1 to 8; 8 tells that the desktop could not open a folder
// or an address). Run it with DoModal; the result is 1 for "btn_sure", 2 for
// "btn_cancel" and 3 for the close button "btn_close", which the window
// manager's close (Alt+F4) takes as well. Enter gives 1; Esc gives 2, or 3 in
// the modes whose cancel answer opens something or ends the program (1, 5).
// A mode outside 1..8 keeps the layout's own title and captions.
#include <QString>

#include "toolkit/qt/SHostDialog.h"

class CMessageDlg : public soui::SHostDialog {
public:
    enum Result { kResultSure = 1, kResultCancel = 2, kResultClose = 3 };
    static constexpr int kModeCannotOpen = 8;

    CMessageDlg(const QString& message, int mode);

    // The dialog's height for a message of `codeUnits` UTF-16 units.
    static int HeightFor(int codeUnits);
    static constexpr int kWidth = 340;

    bool _HandleEvent(soui::EventArgs* evt) override;

protected:
    bool OnInitDialog() override;
    void OnClose() override;
    bool OnKeyEscape() override;

private:
    void ApplyButtons(int mode);

    QString m_strMessage;
    int m_nMode;
};
