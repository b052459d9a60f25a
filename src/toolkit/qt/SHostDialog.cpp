#include "toolkit/qt/SHostDialog.h"

#include <QApplication>
#include <QTimer>

#include "toolkit/qt/WinMsg.h"

namespace soui {

SHostDialog::SHostDialog(const std::string& layoutResId) : SHostWnd(layoutResId) {}

SHostDialog::~SHostDialog() {
    if (m_pLoop) m_pLoop->exit(m_nRetCode);
}

int SHostDialog::DoModal(QWidget* owner) {
    if (!m_bCreated && !Create(owner)) return -1;
    m_bEnded = false;
    // Where the keyboard was: it goes back there when the dialog ends.
    QPointer<QWidget> focusBefore = QApplication::focusWidget();
    if (!focusBefore && owner) focusBefore = owner->window()->focusWidget();
    // A popup holds the pointer and keys itself while it shows.
    if (windowType() != Qt::Popup) setWindowModality(Qt::ApplicationModal);
    SendMessage(WM_INITDIALOG);
    if (!m_bEnded) {
        // Over its owner, or the main window when it has none; a window that
        // placed itself keeps its place.
        if (!m_bOwnPlacement && (owner || MainWindow())) FollowOwner(owner);
        show();
        raise();
        activateWindow();
        QEventLoop loop;
        m_pLoop = &loop;
        QPointer<SHostDialog> guard(this);
        loop.exec(QEventLoop::DialogExec);
        if (!guard) return m_nRetCode;
        m_pLoop = nullptr;
    }
    hide();
    if (focusBefore && focusBefore->window() != this && focusBefore->isVisible()) {
        focusBefore->activateWindow();
        focusBefore->setFocus(Qt::ActiveWindowFocusReason);
    }
    return m_nRetCode;
}

void SHostDialog::EndDialog(int code) {
    m_nRetCode = code;
    m_bEnded = true;
    for (auto& [id, timer] : m_timers) (void)id, timer->stop();
    if (m_pLoop) m_pLoop->exit(code);
}

bool SHostDialog::_HandleEvent(EventArgs* evt) {
    if (evt->GetID() == EVT_CMD && (evt->idFrom == IDOK || evt->idFrom == IDCANCEL)) {
        EndDialog(evt->idFrom);
        return true;
    }
    return false;
}

}  // namespace soui
