#pragma once
// A host window run modally: DoModal builds it (when needed), sends it
// WM_INITDIALOG, shows it (over its owner, at the owner's drawing factor; see
// SHostWnd::FollowOwner) and runs a local loop until EndDialog; it returns
// the code given there. Command events from controls with the ids 1 (IDOK)
// and 2 (IDCANCEL) end it with those codes; closing it ends it with IDCANCEL.
#include <QEventLoop>
#include <QPointer>

#include "toolkit/qt/SHostWnd.h"

namespace soui {

class SHostDialog : public SHostWnd {
public:
    explicit SHostDialog(const std::string& layoutResId = {});
    ~SHostDialog() override;

    // -1 when the layout cannot be built.
    int DoModal(QWidget* owner = nullptr);
    void EndDialog(int code);
    bool IsModalRunning() const { return m_pLoop != nullptr; }

    bool _HandleEvent(EventArgs* evt) override;

protected:
    void OnClose() override { EndDialog(IDCANCEL_CODE); }
    // Enter and Esc are the standard confirm and cancel commands.
    bool OnKeyReturn() override {
        EndDialog(IDOK_CODE);
        return true;
    }
    bool OnKeyEscape() override {
        EndDialog(IDCANCEL_CODE);
        return true;
    }
    // Set by a dialog that places itself before DoModal(nullptr).
    bool m_bOwnPlacement = false;
    static constexpr int IDOK_CODE = 1;
    static constexpr int IDCANCEL_CODE = 2;

private:
    QEventLoop* m_pLoop = nullptr;
    int m_nRetCode = 0;
    bool m_bEnded = false;
};

}  // namespace soui
