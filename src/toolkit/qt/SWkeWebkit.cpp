/*
 * Shows a web view inside a widget: input goes to the view, and its rendered page is painted into
 * the client area. The view exists only after OnInitFinished, and only if the loader has a create
 * function, so the handlers check m_pWebView first. Idle calls and a timer both drive tick(),
 * while onBufUpdated turns the view's change reports into repaints.
 */
#include "toolkit/qt/SWkeWebkit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "toolkit/qt/SWkeLoader.h"
#include "toolkit/qt/WinMsg.h"

namespace soui {

namespace {
// Packs buttons and modifiers into one word; the left button held with Ctrl gives 0x1 | 0x8 = 0x9.
unsigned Flags(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    unsigned f = 0;
    if (buttons & Qt::LeftButton) f |= 0x1;
    if (buttons & Qt::RightButton) f |= 0x2;
    if (mods & Qt::ShiftModifier) f |= 0x4;
    if (mods & Qt::ControlModifier) f |= 0x8;
    if (buttons & Qt::MiddleButton) f |= 0x10;
    return f & 0x1F;
}
}  // namespace

SWkeWebkit::SWkeWebkit() { setFocusPolicy(Qt::StrongFocus); }

SWkeWebkit::~SWkeWebkit() {
    // The idle handler is removed before the view is destroyed, so no idle call reaches a dying
    // window. The application object may already be gone by then, hence the null test.
    if (SApplication* app = SApplication::getSingletonPtr()) app->RemoveIdleHandler(this);
    SWkeLoader& loader = SWkeLoader::Instance();
    if (m_pWebView && loader.wkeDestroyWebView) loader.wkeDestroyWebView(m_pWebView);
}

bool SWkeWebkit::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    if (name == "url") {
        // Kept even without a view: OnInitFinished loads the stored address once the view exists.
        // Later changes load at once.
        m_strUrl = value;
        if (m_pWebView) m_pWebView->loadURL(m_strUrl.c_str());
        return true;
    }
    return SWindow::SetAttribute(name, value, loading);
}

void SWkeWebkit::OnInitFinished(const pugi::xml_node&) {
    SWkeLoader& loader = SWkeLoader::Instance();
    if (!loader.wkeCreateWebView) return;
    m_pWebView = loader.wkeCreateWebView();
    if (!m_pWebView) return;
    // The handler is set before the load starts, so updates reported during loadURL already reach
    // this window.
    m_pWebView->setBufHandler(this);
    m_pWebView->loadURL(m_strUrl.c_str());
    // Ticks every 50 ms, about 20 times a second, in addition to the idle calls.
    SetTimer(1, 50);
    if (SApplication* app = SApplication::getSingletonPtr()) app->AddIdleHandler(this);
}

void SWkeWebkit::onBufUpdated(int x, int y, int cx, int cy) {
    // The view reports in page coordinates; with the client area starting at (4, 4), a change at
    // (10, 20) repaints from (14, 24).
    update(QRect(x, y, cx, cy).translated(GetClientRect().topLeft()));
}

void SWkeWebkit::OnIdle() {
    if (m_pWebView) m_pWebView->tick();
}

void SWkeWebkit::OnTimer(int id) {
    if (id == 1 && m_pWebView) m_pWebView->tick();
}

void SWkeWebkit::resizeEvent(QResizeEvent* e) {
    SWindow::resizeEvent(e);
    if (!m_pWebView) return;
    m_pWebView->resize(GetClientRect().width(), GetClientRect().height());
    m_pWebView->tick();
}

void SWkeWebkit::OnPaintContent(QPainter& painter) {
    if (!m_pWebView) return;
    QImage page = m_pWebView->pageImage();
    if (page.isNull()) return;
    QRect client = GetClientRect();
    painter.save();
    painter.setOpacity(m_nAlpha / 255.0);
    // Drawn unscaled from the page's top left corner and cut to the client size, so a page image
    // still larger than the window doesn't spill over the margin.
    painter.drawImage(client.topLeft(), page, QRect(QPoint(0, 0), client.size()));
    painter.restore();
}

void SWkeWebkit::mousePressEvent(QMouseEvent* e) {
    setFocus();
    // The grab brings moves and the release here even when the pointer leaves the window;
    // mouseReleaseEvent ends it.
    grabMouse();
    if (!m_pWebView) return;
    QPoint p = e->position().toPoint() - GetClientRect().topLeft();
    unsigned msg = e->button() == Qt::RightButton ? WM_RBUTTONDOWN : e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    m_pWebView->mouseEvent(msg, p.x(), p.y(), Flags(e->modifiers(), e->buttons()));
}

void SWkeWebkit::mouseReleaseEvent(QMouseEvent* e) {
    releaseMouse();
    if (!m_pWebView) return;
    QPoint p = e->position().toPoint() - GetClientRect().topLeft();
    // The message comes from button(), the one just released; buttons() no longer contains it, so
    // its bit is absent from the flags.
    unsigned msg = e->button() == Qt::RightButton ? WM_RBUTTONUP : e->button() == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
    m_pWebView->mouseEvent(msg, p.x(), p.y(), Flags(e->modifiers(), e->buttons()));
}

void SWkeWebkit::mouseMoveEvent(QMouseEvent* e) {
    if (!m_pWebView) return;
    QPoint p = e->position().toPoint() - GetClientRect().topLeft();
    m_pWebView->mouseEvent(WM_MOUSEMOVE, p.x(), p.y(), Flags(e->modifiers(), e->buttons()));
}

void SWkeWebkit::wheelEvent(QWheelEvent* e) {
    if (!m_pWebView) return;
    QPoint p = e->position().toPoint();
    m_pWebView->mouseWheel(p.x(), p.y(), e->angleDelta().y(), Flags(e->modifiers(), e->buttons()));
}

void SWkeWebkit::keyPressEvent(QKeyEvent* e) {
    if (!m_pWebView) return;
    unsigned flags = e->isAutoRepeat() ? 0x4000 : 0;
    m_pWebView->keyDown(e->nativeVirtualKey(), flags & 0x4100, false);
    // Only keys that produce text send a keyPress after the keyDown, with the first UTF-16 unit;
    // an arrow key sends keyDown alone.
    if (!e->text().isEmpty()) m_pWebView->keyPress(e->text().at(0).unicode(), flags & 0x4100, false);
}

void SWkeWebkit::keyReleaseEvent(QKeyEvent* e) {
    if (m_pWebView) m_pWebView->keyUp(e->nativeVirtualKey(), 0, false);
}

void SWkeWebkit::focusInEvent(QFocusEvent*) {
    if (m_pWebView) m_pWebView->focus();
}

void SWkeWebkit::focusOutEvent(QFocusEvent*) {
    if (m_pWebView) m_pWebView->unfocus();
}

}  // namespace soui
