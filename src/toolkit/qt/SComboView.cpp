/*
 * Shows the chosen item's text in a box and opens a popup list for picking another. A click on the
 * box toggles the popup; a click on a row goes through SetCurSel, which brings the stored index,
 * the list's selection and the shown text in step, and then closes the popup. The box holds no
 * items itself: count and texts come from the list's adapter, so that must be set before an item
 * can be selected.
 */
#include "toolkit/qt/SComboView.h"

#include "toolkit/qt/PopupPlacement.h"

#include <QPainter>
#include <QVBoxLayout>

#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/SApplication.h"

namespace soui {

SComboView::SComboView() {
    m_bClickable = true;
    m_nTextMode = 0x0 | 0x4 | 0x20;
    // As a popup window it may reach beyond the host window, and Qt closes it on a click outside.
    // That happens without CloseUp, which is why IsDropped asks for its visibility and keeps no
    // flag. Being a child, it is deleted with the box.
    m_pPopup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    m_pListView = new SListView();
    m_pListView->setParent(m_pPopup);
    auto* layout = new QVBoxLayout(m_pPopup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pListView);
    m_pPopup->hide();
    m_pListView->SetOnItemClicked([this](int index) {
        SetCurSel(index);
        CloseUp();
    });
}

SComboView::~SComboView() = default;

bool SComboView::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    int n = 0;
    if (name == "btnSkin") {
        SApplication* app = SApplication::getSingletonPtr();
        m_pBtnSkin = app ? app->GetSkin(value) : nullptr;
    } else if (name == "cueText") {
        m_strCue = Q(value);
    } else if (name == "dropHeight") {
        if (ParseInt(value, n) && n > 0) m_nDropHeight = n;
    } else if (name == "curSel") {
        if (ParseInt(value, n)) m_nCurSel = n;
    } else if (name == "dropDown" || name == "animateTime" || name == "cueColor") {
        // The list always drops down, without animation.
    } else {
        return SWindow::SetAttribute(name, value, loading);
    }
    if (!loading) update();
    return true;
}

void SComboView::OnInitFinished(const pugi::xml_node& node) {
    if (pugi::xml_node style = node.child("liststyle")) m_pListView->InitFromXml(style);
}

bool SComboView::SetCurSel(int index) {
    SAdapterBase* adapter = m_pListView->GetAdapter();
    // -1 passes even without an adapter, any other index needs one: with three items, -1 to 2 are
    // accepted. The adapter call below relies on this check.
    if (index < -1 || (index >= 0 && (!adapter || index >= adapter->getCount()))) return false;
    m_nCurSel = index;
    m_pListView->SetSel(index);
    SetWindowText(index >= 0 ? QString::fromStdU16String(adapter->getItemText(index)) : QString());
    update();
    return true;
}

void SComboView::DropDown() {
    if (IsDropped()) return;
    QPoint below = mapToGlobal(QPoint(0, height()));
    QSize size(width(), m_nDropHeight);
    QPoint at = PlacePopup(below, size, ScreenAreaAt(below), mapToGlobal(QPoint(width(), 0)));
    m_pPopup->setGeometry(QRect(at, size));
    m_pPopup->show();
    // Comes after show(), when the popup's layout has given the list its real size.
    m_pListView->UpdateChildrenPosition();
}

void SComboView::CloseUp() { m_pPopup->hide(); }

bool SComboView::IsDropped() const { return m_pPopup->isVisible(); }

void SComboView::OnClick() {
    if (IsDropped()) CloseUp();
    else DropDown();
}

QRect SComboView::ButtonRect() const {
    QRect client = GetClientRect();
    QSize sz = m_pBtnSkin ? m_pBtnSkin->GetSkinSize() : QSize(0, 0);
    if (sz.isEmpty()) return {};
    int w = std::min(sz.width(), client.width());
    int h = std::min(sz.height(), client.height());
    // QRect::right() is the last column inside, hence the + 1: a 20 wide button in a client area
    // from 0 to 99 starts at 99 + 1 - 20 = 80.
    return QRect(client.right() + 1 - w, client.top() + (client.height() - h) / 2, w, h);
}

void SComboView::OnPaintContent(QPainter& painter) {
    // Without a button skin ButtonRect() is empty with width 0, and the text may use the full
    // width.
    QRect text = GetClientRect().adjusted(4, 0, -ButtonRect().width(), 0);
    if (!m_strText.isEmpty()) DrawText(painter, text, m_strText);
    else if (!m_strCue.isEmpty()) DrawText(painter, text, m_strCue);
    if (m_pBtnSkin) m_pBtnSkin->Draw(painter, ButtonRect(), StateIndex());
}

}  // namespace soui
