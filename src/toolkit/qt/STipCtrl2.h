#pragma once
// The program's tooltip: a small translucent window with one multi-line text
// ("txt_tip", at most 300 wide), shown 50 ms after the mouse rests on a tool,
// 18 pixels below the cursor, hidden after 5 seconds, when the mouse leaves
// the tool or a button is pressed (not on a double-click). "\n" written as
// backslash and n in a tip text breaks the line.
#include <QElapsedTimer>

#include "toolkit/qt/IToolTip.h"
#include "toolkit/qt/SHostWnd.h"

namespace soui {

class SStatic;

class STipCtrl2 : public SHostWnd, public IToolTip {
public:
    STipCtrl2();
    // Builds the window from the inline layout, owned by `owner`.
    bool CreateTip(QWidget* owner);

    bool PreTranslateMessage(unsigned msg, const QPoint& pt) override;
    void UpdateTip(const TIPID& id, const QRect& rc, const QString& text) override;
    void ClearTip() override;
    void RelayEvent(unsigned msg, const QPoint& pt) override;

    QString GetTipText() const { return m_strTip; }
    QRect GetToolRect() const { return m_rcTarget; }
    TIPID GetCurrentTool() const { return m_id; }
    SStatic* GetTextControl() const { return m_pTxtTip; }

    static const char* const kLayout;
    enum { TIMERID_DELAY = 1, TIMERID_SPAN = 2 };
    int m_nDelay = 50;
    int m_nShowSpan = 5000;

protected:
    bool WantsToolTip() const override { return false; }
    void OnTimer(int id) override;
    void Hide();
    void ShowWithText();
    qint64 NowMs() const { return m_clock.elapsed(); }

    QWidget* m_pOwner = nullptr;
    SStatic* m_pTxtTip = nullptr;
    qint64 m_dwLastRestart = 0;
    bool m_bEverRestarted = false;
    QString m_strTip;
    QRect m_rcTarget;
    TIPID m_id;
    QElapsedTimer m_clock;
};

// Installed as the application's tooltip factory: every host gets an STipCtrl2.
class SToolTipFactory : public IToolTipFactory {
public:
    IToolTip* CreateToolTip(QWidget* owner) override;
    void DestroyToolTip(IToolTip* tip) override;
};

}  // namespace soui
