/*
 * Shows one tooltip window for whichever tool the mouse is on. UpdateTip stores the tool's id,
 * rectangle and text, RelayEvent turns mouse moves inside that rectangle into a delay timer, and
 * OnTimer shows the window and starts the timer that ends it. Hide empties the rectangle and the
 * text, and an empty text means there is nothing to show. CreateTip has to run first, as it builds
 * the text control and stores the owner whose coordinates the mouse points are in.
 */
#include "toolkit/qt/STipCtrl2.h"

#include <QApplication>
#include <pugixml.hpp>

#include "toolkit/qt/PopupPlacement.h"
#include "toolkit/qt/SStatic.h"
#include "toolkit/qt/WinMsg.h"

namespace soui {

const char* const STipCtrl2::kLayout = R"XML(<SOUI name="tip" width="-1" height="-1" resizable="0" toolWindow="1" translucent="1">
  <style>
    <class name="style_tip" skin="skin_tip_c" colorText="#FFFFFFc0"/>
  </style>
  <skin>
    <button name="skin_tip_c" colorUp="#212629f0" colorDown="#212629f0" colorHover="#212629f0" colorPush="#212629f0" colorDisable="#212629f0" colorHoverBorder="#212629f0"/>
  </skin>
  <root size="-1,-1" colorBkgnd="#212629f0" class="style_tip" padding="10,10,10,10" layout="vbox">
    <text name="txt_tip" colorText="#FFFFFFb0" font="face:微软雅黑,size:12" maxWidth="300" multiLines="1"/>
  </root>
</SOUI>)XML";

STipCtrl2::STipCtrl2() {
    m_clock.start();
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool STipCtrl2::CreateTip(QWidget* owner) {
    m_pOwner = owner;
    pugi::xml_document doc;
    if (!doc.load_string(kLayout)) return false;  // the window stays empty
    // The tip is a top-level popup; it must not become a child of its owner.
    bool ok = CreateFromXml(doc.document_element(), nullptr);
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_pTxtTip = FindChildByName2<SStatic>("txt_tip");
    return ok;
}

bool STipCtrl2::PreTranslateMessage(unsigned msg, const QPoint& pt) {
    if (IsWindow()) RelayEvent(msg, pt);
    return false;
}

// A repeated id returns at once, even with a new text or rectangle. Hide keeps the id, so a tip
// that timed out stays away until another id or ClearTip comes.
void STipCtrl2::UpdateTip(const TIPID& id, const QRect& rc, const QString& text) {
    if (id == m_id) return;
    m_id = id;
    m_rcTarget = rc;
    m_strTip = text;
    m_strTip.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    if (isVisible() && !m_strTip.isEmpty()) ShowWithText();
}

void STipCtrl2::ClearTip() {
    m_id = TIPID{};
    Hide();
}

void STipCtrl2::RelayEvent(unsigned msg, const QPoint& pt) {
    if (msg < WM_MOUSEMOVE || msg > WM_MBUTTONUP) return;
    if (msg == WM_MOUSEMOVE) {
        if (!m_rcTarget.contains(pt)) {
            Hide();
            return;
        }
        if (m_strTip.isEmpty()) return;
        qint64 now = NowMs();
        // Moves that follow a restart too closely leave the timer alone: after a restart at 0 ms,
        // a move at 30 changes nothing and one at 51 sets it again. The flag lets the very first
        // move through, even at 20 ms on the clock, where 20 - 0 > 50 fails.
        if (!m_bEverRestarted || now - m_dwLastRestart > m_nDelay) {
            SetTimer(TIMERID_DELAY, m_nDelay);
            m_dwLastRestart = now;
            m_bEverRestarted = true;
        }
        QPoint screen = m_pOwner ? m_pOwner->mapToGlobal(pt) : pt;
        move(PlacePopup(screen + QPoint(0, 18), size(), ScreenAreaAt(screen), screen));
        return;
    }
    if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK) return;
    Hide();
}

void STipCtrl2::ShowWithText() {
    // The text goes in before the root is asked for its desired size, and the children are placed
    // last, inside the root's new size.
    if (m_pTxtTip) m_pTxtTip->SetWindowText(m_strTip);
    if (m_pRoot) {
        QSize want = m_pRoot->GetDesiredSize();
        if (!want.isEmpty()) {
            setFixedSize(want);
            m_pRoot->setGeometry(0, 0, want.width(), want.height());
            m_pRoot->UpdateChildrenPosition();
        }
    }
    // A tip of its owner's window: where it goes is the owner's business.
    if (!isVisible()) AnchorToOwner(this, m_pOwner);
    show();
    raise();
}

void STipCtrl2::OnTimer(int id) {
    if (id == TIMERID_DELAY) {
        KillTimer(TIMERID_DELAY);
        // Hide doesn't stop the delay timer, so it can fire after the text was cleared; then
        // nothing is shown.
        if (!m_strTip.isEmpty()) {
            ShowWithText();
            SetTimer(TIMERID_SPAN, m_nShowSpan);
        }
    } else if (id == TIMERID_SPAN) {
        Hide();
    }
}

void STipCtrl2::Hide() {
    hide();
    m_rcTarget = QRect();
    m_strTip.clear();
    KillTimer(TIMERID_SPAN);
}

IToolTip* SToolTipFactory::CreateToolTip(QWidget* owner) {
    auto* tip = new STipCtrl2();
    tip->CreateTip(owner ? owner : QApplication::activeWindow());
    return tip;
}

// A tip of another class casts to null, and deleting null does nothing.
void SToolTipFactory::DestroyToolTip(IToolTip* tip) { delete dynamic_cast<STipCtrl2*>(tip); }

}  // namespace soui
