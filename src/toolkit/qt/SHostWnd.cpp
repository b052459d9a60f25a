/*
 * Builds a frameless top-level window from an XML layout and runs it: messages, focus, timers,
 * tooltips, dragging, maximising and fitting to the screen. CreateFromXml applies the host
 * attributes before it builds the root, since they decide size and resizability. A fixed layout
 * that has to be scaled moves its root into a graphics view, and DrawAtScale then sets the factor.
 * Maximising is a request the window manager may ignore, so Zoom, resizeEvent, changeEvent and
 * SettleZoom share m_bZoomed (the state wanted or reached) and m_bZoomAsked (no answer yet).
 * DestroyWindow stops and hides the window without deleting the object.
 */
#include "toolkit/qt/SHostWnd.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <pugixml.hpp>

#include "platform/DebugOutput.h"
#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/PopupPlacement.h"
#include "toolkit/qt/SFocusChain.h"
#include "toolkit/qt/WinMsg.h"

namespace soui {

namespace {
// Beyond this a maximised window only grows its pixels.
constexpr double kLargestZoom = 4.0;
// How long the window system has to grant the maximised state before the
// window takes the full screen instead.
constexpr int kZoomAnswerMs = 600;

// These Qt platforms show nothing on a real display, so FitToScreen and RefitToScreen leave the
// layout at its own size there.
bool PlacesNothing() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// A prefix test, because the platform name also has variants such as "wayland-egl".
bool IsWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
}  // namespace

SHostWnd::SHostWnd(const std::string& layoutResId) : QWidget(nullptr), m_strLayout(layoutResId) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
}

// The tip goes back to the factory that made it, not to delete; the timers are child objects and
// go with the widget.
SHostWnd::~SHostWnd() {
    SApplication* app = SApplication::getSingletonPtr();
    if (m_pTipCtrl && app && app->GetToolTipFactory()) app->GetToolTipFactory()->DestroyToolTip(m_pTipCtrl);
    m_pTipCtrl = nullptr;
}

// A failure leaves m_bCreated false, so a later call can try again.
bool SHostWnd::Create(QWidget* owner) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app) return false;
    pugi::xml_document doc;
    if (!app->LoadXmlDocment(doc, m_strLayout)) {
        platform::OutputDebugStringA("SHostWnd: cannot load layout " + m_strLayout);
        return false;
    }
    return CreateFromXml(doc.document_element(), owner);
}

// False means only that the name is unknown. A known name with an unreadable number returns true
// and keeps the earlier value.
bool SHostWnd::SetHostAttribute(const std::string& name, const std::string& value) {
    int n = 0;
    SApplication* app = SApplication::getSingletonPtr();
    if (name == "width") {
        if (ParseInt(value, n)) m_szInit.setWidth(n);
    } else if (name == "height") {
        if (ParseInt(value, n)) m_szInit.setHeight(n);
    } else if (name == "size") {
        CSize s;
        if (ParseSize2(value, s)) m_szInit = QSize(s.cx, s.cy);
    } else if (name == "minsize") {
        CSize s;
        if (ParseSize2(value, s)) m_szMin = QSize(s.cx, s.cy);
    } else if (name == "resizable") {
        m_bResizable = ParseBool(value);
    } else if (name == "toolWindow" || name == "toolwindow") {
        // The flag is only ever added here; a false value does not take it away.
        if (ParseBool(value)) setWindowFlags(windowFlags() | Qt::Tool);
    } else if (name == "translucent") {
        m_bTranslucent = ParseBool(value);
        setAttribute(Qt::WA_TranslucentBackground, m_bTranslucent);
    } else if (name == "alpha" || name == "opacity") {
        // 128 gives an opacity of about 0.5; 300 is clamped to 255 and gives 1.0.
        if (ParseInt(value, n)) setWindowOpacity(std::clamp(n, 0, 255) / 255.0);
    } else if (name == "title") {
        setWindowTitle(Q(app ? app->GetUiDef().ResolveValue(value) : value));
    } else if (name == "bigIcon" || name == "smallIcon") {
        if (app) {
            QIcon icon = app->LoadWindowIcon(value);
            // An icon that cannot be found leaves the window's present icon alone.
            if (!icon.isNull()) setWindowIcon(icon);
        }
    } else if (name == "name") {
        setObjectName(Q(value));
    } else if (name == "accRole") {
        m_strAccRole = ToLower(value);
    } else if (name == "accName") {
        m_strAccName = Q(value);
    } else if (name == "accDesc") {
        m_strAccDesc = Q(value);
    } else if (name == "margin" || name == "appWnd" || name == "wndType" || name == "trCtx" ||
               name == "sendWheel2Hover" || name == "allowSpy") {
        // The resize border and window-manager details are the window manager's here.
    } else {
        return false;
    }
    return true;
}

bool SHostWnd::CreateFromXml(const pugi::xml_node& soui, QWidget* owner) {
    // A second call succeeds without building anything, and its owner argument has no effect.
    if (m_bCreated) return true;
    if (!soui) return false;
    // An owner that has no native window yet cannot be a transient parent, so the window then
    // stays unowned.
    if (owner && owner->window()->windowHandle()) {
        // Owned, not parented: the owner's widget tree must never delete a
        // host window that belongs to the code that made it (often the stack).
        winId();
        if (windowHandle()) windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    for (auto a : soui.attributes())
        if (!SetHostAttribute(a.name(), a.value()))
            platform::OutputDebugStringA("layout: <SOUI>: unknown attribute \"" + std::string(a.name()) + "\"");
    SApplication* app = SApplication::getSingletonPtr();
    // Done before the root is built, so that controls which name these skins or classes can find
    // them.
    if (app) {
        // Skins and style classes given inside a layout join the global ones.
        for (auto skin : soui.children("skin")) app->GetUiDef().LoadSkins(skin, app->GetResProviderMgr());
        for (auto style : soui.children("style"))
            for (auto cls : style.children("class"))
                app->GetUiDef().AddStyleClass(cls.attribute("name").value(), AttributesOf(cls));
    }
    m_pRoot = new SWindow(this);
    pugi::xml_node root = soui.child("root");
    if (root) m_pRoot->InitFromXml(root);
    QSize size = m_szInit;
    // Each missing dimension is taken from the content separately: a width of 300 with no height
    // keeps 300 and measures only the height. The minimum of 1 guards against an empty layout.
    if (size.width() <= 0 || size.height() <= 0) {
        QSize want = m_pRoot->GetDesiredSize();
        if (size.width() <= 0) size.setWidth(std::max(1, want.width()));
        if (size.height() <= 0) size.setHeight(std::max(1, want.height()));
    }
    if (!m_bResizable) {
        // m_szLayout is the unscaled size of a fixed window. The scaling methods test it together
        // with m_bResizable and do nothing for a resizable window.
        m_szLayout = size;
        setFixedSize(size);
    } else {
        resize(size);
        if (!m_szMin.isEmpty()) setMinimumSize(m_szMin);
    }
    m_pRoot->setGeometry(0, 0, size.width(), size.height());
    m_pRoot->UpdateChildrenPosition();
    // Comes after the root has its geometry and children, because fitting may move the root into
    // the graphics view.
    if (!m_bResizable) FitToScreen();
    if (app && app->GetToolTipFactory() && WantsToolTip()) m_pTipCtrl = app->GetToolTipFactory()->CreateToolTip(this);
    m_bCreated = true;
    return true;
}

// The smaller ratio wins so that both sides fit, and it is rounded down to whole percents so that
// the result never exceeds the area. An area of 1280x690 and a window of 1000x800 give 1.28 and
// 0.8625, hence 0.86, drawn 860x688. An empty size gives 1.0, meaning no scaling.
double SHostWnd::FitScale(const QSize& available, const QSize& window, double largest) {
    if (available.isEmpty() || window.isEmpty()) return 1.0;
    const double fit =
        std::min(double(available.width()) / window.width(), double(available.height()) / window.height());
    // The tiny addition keeps exact percents exact: 0.29 * 100 is slightly below 29 in floating
    // point and would otherwise drop to 28.
    return std::min(largest, std::floor(fit * 100.0 + 1e-9) / 100.0);
}

void SHostWnd::FitToScreen() {
    if (PlacesNothing()) return;
    const QRect area = AvailableArea();
    const double scale = FitScale(area.size(), m_szLayout);
    // A window that already fits keeps its root as a direct child, without a view.
    if (scale >= 1.0 || scale <= 0.0) return;
    platform::OutputDebugStringA("window " + m_strLayout + ": the available area is " + std::to_string(area.width()) +
                                 "x" + std::to_string(area.height()) + ", drawn at " + std::to_string(scale));
    // Remembered apart from m_drawScale, since maximising changes the latter and FixAtStartScale
    // needs this one to go back.
    m_startScale = scale;
    DrawAtScale(scale);
}

// Works for a fixed layout only, as it relies on m_szLayout. While the window is maximised it
// changes the view but not the window size, so resizeEvent can call it without causing another
// resize.
void SHostWnd::DrawAtScale(double scale) {
    if (!m_pScaleView) EmbedRootInView();
    m_drawScale = scale;
    m_pScaleView->setTransform(QTransform::fromScale(scale, scale));
    // A maximised window keeps the size the window manager gave it.
    if (!m_bZoomed)
        setFixedSize(std::max(1, int(m_szLayout.width() * scale)), std::max(1, int(m_szLayout.height() * scale)));
    // Set here as well as in resizeEvent, because no resize event comes when the window's size
    // stays the same.
    m_pScaleView->setGeometry(rect());
}

// The part of the window that the layout covers. A layout of 800x600 in a window of 1280x900 is
// drawn at 1.5 as 1200x900, which leaves 40 pixels on the left and right.
QRect SHostWnd::LayoutArea() const {
    if (!m_pScaleView) return rect();
    const QSize drawn(int(m_szLayout.width() * m_drawScale), int(m_szLayout.height() * m_drawScale));
    return QRect(QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
}

// A fixed size is an equal minimum and maximum, which gives the window manager no room to
// maximise. Both limits are opened here, and FixAtStartScale closes them again.
void SHostWnd::LiftFixedSize() {
    if (m_bResizable || m_szLayout.isEmpty()) return;
    setMinimumSize(1, 1);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void SHostWnd::FixAtStartScale() {
    if (m_bResizable || m_szLayout.isEmpty()) return;
    // Once made, the view stays for the window's life, so returning to normal size only resets its
    // factor. m_bZoomed must already be false, or DrawAtScale would leave the size unfixed.
    if (m_pScaleView) DrawAtScale(m_startScale);
    else setFixedSize(m_szLayout);
}

// Qt draws widgets wrongly below a scale factor of 1 and cannot change its
// factor while running, so a window drawn at a factor shows its root through a
// graphics view: the layout keeps its coordinates, painting and hit-testing
// follow the view's transform.
void SHostWnd::EmbedRootInView() {
    auto* scene = new QGraphicsScene(this);
    // A graphics scene accepts only a widget without a parent. The proxy made by addWidget owns
    // the root from then on.
    m_pRoot->setParent(nullptr);
    m_pRoot->setGeometry(0, 0, m_szLayout.width(), m_szLayout.height());
    scene->addWidget(m_pRoot);
    // setParent hid the root. It is shown only after it has joined the scene, or it would flash up
    // as a window of its own.
    m_pRoot->setVisible(true);
    scene->setSceneRect(0, 0, m_szLayout.width(), m_szLayout.height());
    m_pScaleView = new QGraphicsView(scene, this);
    m_pScaleView->setFrameShape(QFrame::NoFrame);
    m_pScaleView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScaleView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Centred: a maximised window shows the whole layout in the middle of its area.
    m_pScaleView->setAlignment(Qt::AlignCenter);
    m_pScaleView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                 QPainter::TextAntialiasing);
    // Lets hover movement reach the controls through the view with no button pressed.
    m_pScaleView->setMouseTracking(true);
    if (m_bTranslucent) {
        m_pScaleView->setStyleSheet(QStringLiteral("background: transparent"));
        m_pScaleView->viewport()->setAutoFillBackground(false);
    } else if (m_pRoot->GetBkgndColor().isValid()) {
        // Fills the margins around the centred layout with the root's own colour when the window
        // is larger than the drawing.
        m_pScaleView->setBackgroundBrush(m_pRoot->GetBkgndColor());
    }
    m_pScaleView->setVisible(true);
}

// mapTo needs `from` to be a descendant of this window, which ends once the root is in the view;
// the way then goes through global coordinates.
QPoint SHostWnd::MapFromControl(const QWidget* from, const QPoint& pt) const {
    if (!m_pScaleView) return from->mapTo(this, pt);
    return mapFromGlobal(from->mapToGlobal(pt));
}

// Runs its effects once, however often it is called. Afterwards ShowWindow, BringToFront and
// closeEvent do nothing that could bring the window back.
void SHostWnd::DestroyWindow() {
    if (m_bDestroyed) return;
    m_bDestroyed = true;
    for (auto& [id, timer] : m_timers) timer->stop();
    if (m_pTipCtrl) m_pTipCtrl->ClearTip();
    hide();
    if (m_onDestroyed) {
        // The callback is copied first, because it may delete this window and the member with it.
        // Nothing of the window is touched after the call.
        auto fn = m_onDestroyed;
        fn();
    }
}

SWindow* SHostWnd::FindChildByName(const std::string& name, int depth) const {
    if (!m_pRoot) return nullptr;
    if (m_pRoot->GetName() == name) return m_pRoot;
    return m_pRoot->FindChildByName(name, depth);
}

SWindow* SHostWnd::FindChildByID(int id, int depth) const {
    if (!m_pRoot) return nullptr;
    // An id of 0 never selects the root, even when its own id is 0.
    if (m_pRoot->GetID() == id && id != 0) return m_pRoot;
    return m_pRoot->FindChildByID(id, depth);
}

// OnMessage sees each message first, and the defaults below run only when it leaves `handled`
// false.
intptr_t SHostWnd::SendMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) {
    bool handled = false;
    intptr_t result = OnMessage(msg, wParam, lParam, handled);
    if (handled) return result;
    switch (msg) {
        case WM_INITDIALOG: return OnInitDialog() ? 1 : 0;
        case WM_CLOSE: OnClose(); return 0;
        case WM_SYSCOMMAND:
            // Win32 keeps the low four bits of a system command for its own use, so 0xF032 is
            // treated as 0xF030.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); break;
                case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); break;
                case SC_RESTORE: ShowWindow(SW_RESTORE); break;
                // Sent as a message of its own, so that OnMessage can intercept closing in one
                // place whichever way it starts.
                case SC_CLOSE: SendMessage(WM_CLOSE); break;
                default: break;
            }
            return 0;
        default: return 0;
    }
}

// Returns at once; the message is handled in a later turn of the event loop. The parameters are
// copied as numbers, so a pointer passed in one must stay valid until then.
void SHostWnd::PostMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) {
    QPointer<SHostWnd> guard(this);
    QMetaObject::invokeMethod(
        this, [guard, msg, wParam, lParam] { if (guard) guard->SendMessage(msg, wParam, lParam); },
        Qt::QueuedConnection);
}

intptr_t SHostWnd::OnMessage(unsigned, uintptr_t, intptr_t, bool& handled) {
    handled = false;
    return 0;
}

bool SHostWnd::_HandleEvent(EventArgs*) { return false; }

bool SHostWnd::MoveFocusInChain(bool next) { return m_pRoot && SFocusChain::Move(m_pRoot, next); }

// Qt's own tab order is used only when the chain has no stop to offer.
bool SHostWnd::focusNextPrevChild(bool next) { return MoveFocusInChain(next) || QWidget::focusNextPrevChild(next); }

// With accName "Chat: {text}" and the title "Anna", the name reads "Chat: Anna"; without an
// accName it is the title alone.
QString SHostWnd::AccessibleName() const {
    if (m_strAccName.isEmpty()) return windowTitle();
    QString name = m_strAccName;
    return name.replace(QStringLiteral("{text}"), windowTitle());
}

void SHostWnd::SetAccessibleDescription(const QString& description) {
    if (description == m_strAccDesc) return;
    m_strAccDesc = description;
    // The text is already stored, so an assistive tool that connects later still reads it; only
    // the change event is left out.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void SHostWnd::ShowWindow(int cmd) {
    if (m_bDestroyed) return;
    switch (cmd) {
        case SW_HIDE: hide(); break;
        case SW_MINIMIZE: showMinimized(); break;
        case SW_MAXIMIZE: Zoom(true); break;
        // Restoring undoes one step at a time: a minimised window comes back with its maximised
        // state intact, a hidden one is shown, and only a visible one leaves the maximised state.
        case SW_RESTORE:
            if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
            else if (!isVisible()) show();
            else Zoom(false);
            break;
        case SW_SHOWNORMAL:
            // Normal means not maximised either.
            if (m_bZoomed) Zoom(false);
            showNormal();
            break;
        case SW_SHOWNOACTIVATE:
            // Has to be set before show(), which consults it.
            setAttribute(Qt::WA_ShowWithoutActivating);
            show();
            break;
        default: show(); break;
    }
}

// Empty when there is no screen. FitScale, CenterWindow and KeepTopLeftInside each accept that and
// then leave size or position alone.
QRect SHostWnd::AvailableArea() const {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void SHostWnd::CenterWindow(QWidget* over) {
    QRect area = over ? over->frameGeometry() : AvailableArea();
    if (area.isEmpty()) return;
    // An owner at (100, 100) of 800x600 and a window of 400x300 give (300, 250).
    QPoint pos(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    move(KeepTopLeftInside(pos, size(), AvailableArea()));
}

void SHostWnd::FollowOwner(QWidget* owner) {
    QWidget* over = owner ? owner->window() : MainWindow();
    if (!over || over == this) {
        CenterWindow();
        return;
    }
    auto* host = dynamic_cast<SHostWnd*>(over);
    // The factor is taken over before centring, because it changes the size that CenterWindow
    // works with. Resizable windows, and owners that are not host windows, are only centred over.
    if (host && !m_bResizable && !m_szLayout.isEmpty() && host->Scale() != m_drawScale) DrawAtScale(host->Scale());
    CenterWindow(over);
}

// Takes the first visible top-level host that can be maximised as the main window; null when there
// is none.
SHostWnd* SHostWnd::MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* host = dynamic_cast<SHostWnd*>(widget);
        if (host && host->CanZoom() && host->isVisible()) return host;
    }
    return nullptr;
}

// A window 2000 wide at x 50 in an area from 0 to 1920 first gets -80 from the right edge, then 0
// from the left one. An empty area sets no limit.
QPoint SHostWnd::KeepTopLeftInside(QPoint pos, const QSize& size, const QRect& area) {
    if (area.isEmpty()) return pos;
    // Right and bottom first, so a window larger than the area keeps its top-left visible.
    pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - size.width())));
    pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - size.height())));
    return pos;
}

void SHostWnd::Zoom(bool zoom) {
    if (zoom == m_bZoomed) return;
    // Set before the show calls below, since Qt may deliver state and size events from inside them
    // and the handlers read this flag.
    m_bZoomed = zoom;
    if (zoom) {
        // Must come before showMaximized, or the fixed size would still hold the window.
        LiftFixedSize();
        m_bZoomAsked = true;
        // resizeEvent compares against this size: a different one counts as the window manager's
        // consent and ends the wait. Position is kept for the way back.
        m_sizeBeforeZoom = size();
        m_normalPos = pos();
        if (!m_pZoomAnswer) {
            m_pZoomAnswer = new QTimer(this);
            m_pZoomAnswer->setSingleShot(true);
            QObject::connect(m_pZoomAnswer, &QTimer::timeout, this, [this] { SettleZoom(); });
        }
        m_pZoomAnswer->start(kZoomAnswerMs);
        showMaximized();
    } else {
        // Withdraws a request still waiting for its answer, so that SettleZoom cannot turn a
        // restored window to full screen.
        m_bZoomAsked = false;
        if (m_pZoomAnswer) m_pZoomAnswer->stop();
        showNormal();
        FixAtStartScale();
        // A Wayland compositor puts the window back itself and ignores a move;
        // an X11 window goes where the program puts it.
        if (!IsWayland()) move(KeepTopLeftInside(m_normalPos, size(), AvailableArea()));
    }
    OnSize(m_bZoomed ? SIZE_MAXIMIZED : SIZE_RESTORED, size());
}

void SHostWnd::SettleZoom() {
    if (!m_bZoomAsked) return;
    m_bZoomAsked = false;
    // Full screen is taken only if the window is still wanted large and is on view; minimised,
    // hidden or already full screen, it stays as it is.
    if (!m_bZoomed || isMinimized() || !isVisible() || isFullScreen()) return;
    platform::OutputDebugStringA("window " + m_strLayout + ": the window manager keeps it from being maximised; full screen");
    showFullScreen();
}

// Sent as a system command rather than calling Zoom, so that OnMessage can act on it first.
void SHostWnd::ToggleZoom() { SendMessage(WM_SYSCOMMAND, m_bZoomed ? SC_RESTORE : SC_MAXIMIZE); }

void SHostWnd::BringToFront(const ActivationTokens& tokens) {
    if (m_bDestroyed) return;
    // Back as it was before it went: maximised stays maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    // Shown before activation, because windowHandle() can be null until the window has been shown.
    if (!isVisible()) show();
    ActivateWindow(windowHandle(), tokens);
}

void SHostWnd::AnchorToOwnerWindow(QWidget* owner, bool takesKeys) {
    if (!owner || !IsWayland()) return;
    // Changing the flags hides the window and can replace its native window, so the owner link is
    // made afterwards and the caller has to show it again. Popup takes the keyboard, ToolTip does
    // not.
    setWindowFlags((takesKeys ? Qt::Popup : Qt::ToolTip) | Qt::FramelessWindowHint);
    AnchorToOwner(this, owner);
}

void SHostWnd::SetTopmost(bool topmost) {
    // Read before the flag changes, because setWindowFlag hides a visible window; a hidden one
    // stays hidden.
    bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) show();
}

void SHostWnd::SetTimer(int id, int elapseMs) {
    // A reference into the map, so the new timer is stored by the assignment below. Using a known
    // id again restarts its timer with the new interval.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        // Window timers never fire early; Qt's coarse timers may, by up to 5 %.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(elapseMs);
}

void SHostWnd::KillTimer(int id) {
    auto it = m_timers.find(id);
    // Stopped but kept in the map, ready for the next SetTimer with this id.
    if (it != m_timers.end()) it->second->stop();
}

void SHostWnd::RelayMouseToToolTip(SWindow* from, unsigned msg, const QPoint& local) {
    if (!m_pTipCtrl || !from) return;
    QPoint pt = MapFromControl(from, local);
    if (msg == WM_MOUSEMOVE) {
        // The nearest control with a tip text counts as the tool, so an icon without one inside a
        // button shows the button's tip.
        SWindow* tool = from;
        while (tool && tool->GetToolTipText().isEmpty()) tool = tool->GetParentWnd();
        if (!tool) {
            // Cleared once on leaving a tool, not at each later move over plain areas.
            if (m_lastTool != TIPID{}) m_pTipCtrl->ClearTip();
            m_lastTool = {};
        } else {
            // The text is part of the id: a list reuses its row windows for other rows.
            TIPID id{reinterpret_cast<uintptr_t>(tool), static_cast<uintptr_t>(qHash(tool->GetToolTipText()))};
            const QPoint topLeft = MapFromControl(tool, QPoint(0, 0));
            // Both corners are mapped, so the rectangle follows the drawing scale. QRect's second
            // corner is inclusive: a 100x20 tool at (10, 10) ends at (110, 30), less one is (109,
            // 29), and the width is 100 again.
            QRect rc(topLeft, MapFromControl(tool, QPoint(tool->width(), tool->height())) - QPoint(1, 1));
            m_pTipCtrl->UpdateTip(id, rc, tool->GetToolTipText());
            m_lastTool = id;
        }
    }
    // Comes after UpdateTip, so that the tip already knows the tool when it receives the move.
    // Button messages skip the lookup and are only relayed.
    m_pTipCtrl->RelayEvent(msg, pt);
}

void SHostWnd::closeEvent(QCloseEvent* e) {
    // The window decides itself whether it closes (OnClose).
    e->ignore();
    if (!m_bDestroyed) SendMessage(WM_CLOSE);
}

// Minimised is tested first, as a window can be minimised and maximised at once.
int SHostWnd::SizeType() const {
    return isMinimized() ? SIZE_MINIMIZED
           : (m_bZoomed || isMaximized() || isFullScreen()) ? SIZE_MAXIMIZED
                                                           : SIZE_RESTORED;
}

void SHostWnd::resizeEvent(QResizeEvent*) {
    // The window manager's answer to maximise is the new size; its state
    // flags alone say nothing (Qt sets them before it asks).
    if (m_bZoomAsked && size() != m_sizeBeforeZoom) {
        m_bZoomAsked = false;
        if (m_pZoomAnswer) m_pZoomAnswer->stop();
    }
    const bool fixedLayout = !m_bResizable && !m_szLayout.isEmpty();
    // An 800x600 layout in a window of 4000x3000 would fit at 5.0, but is held at 4.0 and drawn
    // 3200x2400 in the middle.
    if (fixedLayout && m_bZoomed) {
        // Maximised: the whole layout at the factor that fits the size given.
        DrawAtScale(FitScale(size(), m_szLayout, kLargestZoom));
    } else if (m_pScaleView) {
        m_pScaleView->setGeometry(rect());
    } else if (m_pRoot) {
        m_pRoot->setGeometry(rect());
    }
    OnSize(SizeType(), size());
}

void SHostWnd::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    const bool zoomedNow = isMaximized() || isFullScreen();
    // While Zoom waits for an answer the flags are not trusted, and minimising does not count as
    // leaving the maximised state.
    if (!m_bZoomAsked && !isMinimized() && zoomedNow != m_bZoomed) {
        // The window manager changed the state itself (its keys, its title bar).
        if (zoomedNow) {
            m_bZoomed = true;
            LiftFixedSize();
        } else {
            // Cleared first, because DrawAtScale fixes the window's size only when this is false.
            m_bZoomed = false;
            FixAtStartScale();
        }
    }
    OnSize(SizeType(), size());
}

void SHostWnd::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Connected once, at the first show that has a native window; later shows must not add a
    // second connection.
    if (m_bFollowsScreen || !windowHandle()) return;
    m_bFollowsScreen = true;
    QObject::connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
        FollowScreen(screen);
        RefitToScreen();
    });
    FollowScreen(windowHandle()->screen());
}

void SHostWnd::FollowScreen(QScreen* screen) {
    // Drops the former screen's signals, so that changes on a screen the window has left no longer
    // refit it.
    for (auto& connection : m_screenSignals) QObject::disconnect(connection);
    if (!screen) return;
    auto refit = [this] { RefitToScreen(); };
    m_screenSignals[0] = QObject::connect(screen, &QScreen::geometryChanged, this, refit);
    m_screenSignals[1] = QObject::connect(screen, &QScreen::availableGeometryChanged, this, refit);
    m_screenSignals[2] = QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, this, refit);
    m_screenSignals[3] = QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, this, refit);
}

void SHostWnd::RefitToScreen() {
    // Resizable windows have no fixed layout to scale, and an empty m_szLayout has no factor.
    if (m_bDestroyed || m_bResizable || m_szLayout.isEmpty() || PlacesNothing()) return;
    // A maximised window is given its new size by the window manager (resizeEvent).
    if (m_bZoomed) return;
    const double fit = FitScale(AvailableArea().size(), m_szLayout);
    if (fit <= 0.0) return;
    if (fit != m_startScale) {
        platform::OutputDebugStringA("window " + m_strLayout + ": the screen changed, drawn at " + std::to_string(fit));
        m_startScale = fit;
        // No view is made while the layout fits unscaled. After a drop to 0.8 the view exists, so
        // a return to 1.0 goes through it too.
        if (m_pScaleView || fit < 1.0) DrawAtScale(fit);
        if (!IsWayland()) move(KeepTopLeftInside(pos(), size(), AvailableArea()));
    }
    // Drawn again at the screen's pixel ratio.
    update();
    if (m_pScaleView) m_pScaleView->viewport()->update();
}

void SHostWnd::keyPressEvent(QKeyEvent* e) {
    bool used = false;
    // The numeric keypad's Enter carries KeypadModifier and counts as plain; Ctrl+Enter and the
    // like go on to QWidget.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) used = OnKeyReturn();
        else if (e->key() == Qt::Key_Escape) used = OnKeyEscape();
        else if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) used = OnKeyPage(e->key() == Qt::Key_PageDown);
    }
    if (used) e->accept();
    else QWidget::keyPressEvent(e);
}

void SHostWnd::mousePressEvent(QMouseEvent* e) { e->accept(); }

void SHostWnd::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonUp(e->position().toPoint());
}

void SHostWnd::mouseMoveEvent(QMouseEvent* e) { QWidget::mouseMoveEvent(e); }

bool SHostWnd::StartSystemMove() { return windowHandle() && windowHandle()->startSystemMove(); }

// True means the caller has to feed DragTo itself. False means the window manager has taken the
// move over, or the window may not move.
bool SHostWnd::BeginDrag(const QPoint& globalPos) {
    m_bDragging = false;
    // A maximised or full-screen window stays where the window manager keeps it.
    if (isMaximized() || isFullScreen()) return false;
    if (StartSystemMove()) return false;
    m_bDragging = true;
    // A grab at (500, 310) on a frame at (400, 300) gives (100, 10); DragTo with (550, 330) then
    // moves the window to (450, 320), and the same spot stays under the pointer.
    m_dragOffset = globalPos - frameGeometry().topLeft();
    return true;
}

void SHostWnd::DragTo(const QPoint& globalPos) {
    if (m_bDragging) move(globalPos - m_dragOffset);
}

}  // namespace soui
