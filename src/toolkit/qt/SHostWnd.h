#pragma once
// A frameless top-level window built from a layout resource.
//
// Layout: <SOUI name title width height resizable toolWindow translucent
// alpha bigIcon smallIcon minsize ...><root ...>children</root></SOUI>.
// Life: construct with the layout name, Create(), SendMessage(WM_INITDIALOG)
// (OnInitDialog runs), then ShowWindow. DestroyWindow() hides the window and
// ends it (the object itself belongs to its owner, often a stack variable).
// Messages: SendMessage/PostMessage reach OnMessage; the default handles
// WM_INITDIALOG, WM_CLOSE (OnClose, which destroys), WM_SYSCOMMAND
// (minimise, maximise, restore, close). Events of the controls that nobody
// handled arrive in _HandleEvent.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "toolkit/core/EventArgs.h"
#include "toolkit/qt/IToolTip.h"
#include "toolkit/qt/SWindow.h"
#include "toolkit/qt/WindowActivation.h"

class QGraphicsView;
class QScreen;
class QTimer;

namespace pugi {
class xml_node;
}

namespace soui {

class IToolTip;

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
             SW_MINIMIZE = 6, SW_RESTORE = 9 };

class SHostWnd : public QWidget {
public:
    explicit SHostWnd(const std::string& layoutResId = {});
    ~SHostWnd() override;

    // Builds the window from its layout; false when the layout is missing or broken.
    bool Create(QWidget* owner = nullptr);
    // Builds from an already parsed <SOUI> element (inline layouts).
    bool CreateFromXml(const pugi::xml_node& soui, QWidget* owner = nullptr);
    bool IsWindow() const { return m_bCreated && !m_bDestroyed; }
    void DestroyWindow();

    SWindow* GetRoot() const { return m_pRoot; }
    SWindow* FindChildByName(const std::string& name, int depth = -1) const;
    SWindow* FindChildByID(int id, int depth = -1) const;
    template <class T>
    T* FindChildByName2(const std::string& name, int depth = -1) const {
        if (!m_pRoot) {
            SWindow::LogLookupFailure(T::GetClassName(), name, depth);
            return nullptr;
        }
        if (m_pRoot->GetName() == name) {
            if (auto* t = dynamic_cast<T*>(m_pRoot)) return t;
        }
        return m_pRoot->FindChildByName2<T>(name, depth);
    }

    // Messages, synchronous and queued.
    intptr_t SendMessage(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostMessage(unsigned msg, uintptr_t wParam = 0, intptr_t lParam = 0);

    void ShowWindow(int cmd);
    // Centres on `over`, or on the available area of the window's screen; the
    // top-left corner is kept inside the available area (title bar reachable).
    void CenterWindow(QWidget* over = nullptr);
    // A dialog or small window over `owner`: drawn at the factor of the owner's
    // window (a fixed-size window only) and centred over it. With no owner, the
    // program's main window, if one shows, stands for it.
    void FollowOwner(QWidget* owner);
    // The shown window that can zoom (the program's main window); null when none.
    static SHostWnd* MainWindow();
    // Brings a minimised, hidden or covered window back, restored and in
    // front, with the launcher's token where the window system asks for one.
    void BringToFront(const ActivationTokens& tokens = {});
    // Maximise and restore are the window system's states (showMaximized,
    // showNormal): the window manager gives the size and the place. A
    // fixed-size window lifts its fixed size while maximised and draws its
    // whole layout at the factor that fits the size it was given, centred.
    // Where the window manager refuses the maximised state (sway and other
    // tiling compositors), the window fills its screen instead (full screen).
    bool IsZoomed() const { return m_bZoomed; }
    // The caption's double-click: maximise, or restore when maximised.
    void ToggleZoom();
    // Whether the window has maximise and restore (a caption double-click zooms it).
    virtual bool CanZoom() const { return false; }
    // The screen's area without panels and docks (empty without a screen).
    QRect AvailableArea() const;
    // `pos` moved so that a window of `size` stays inside `area` as far as it
    // fits, its top-left corner always inside.
    static QPoint KeepTopLeftInside(QPoint pos, const QSize& size, const QRect& area);
    void SetTopmost(bool topmost);
    // Placed over `owner` at the position given with move(): on X11 the
    // window goes there; a Wayland compositor ignores the position of a
    // top-level window, so there it becomes a popup of the owner's window
    // (taking the keys while it shows when `takesKeys`), which the compositor
    // places relative to it. Call after Create, before it shows.
    void AnchorToOwnerWindow(QWidget* owner, bool takesKeys);
    // The factor at which the whole window is drawn now: below 1 when a
    // fixed-size window is larger than the available area it starts in, above
    // 1 when it is maximised on a larger area, otherwise 1.
    double Scale() const { return m_drawScale; }
    // Where the whole layout goes inside the window: all of it at 1:1, or
    // centred at the factor when the window is maximised.
    QRect LayoutArea() const;
    // The largest factor (at most `largest`, in whole hundredths rounded down)
    // at which `window` fits `available`; 1 when either is empty.
    static double FitScale(const QSize& available, const QSize& window, double largest = 1.0);
    // `pt` of `from` (a control of this window) in this window's own pixels.
    QPoint MapFromControl(const QWidget* from, const QPoint& pt) const;
    void SetWindowText(const QString& text) { setWindowTitle(text); }
    QString GetWindowText() const { return windowTitle(); }
    void SetTimer(int id, int elapseMs);
    void KillTimer(int id);

    // Tab and Shift+Tab: the next or previous stop of the window's focus chain
    // (SFocusChain); false when the window has no stop.
    bool MoveFocusInChain(bool next);
    // What the accessibility bus is told: "accRole" of <SOUI> ("dialog"), its
    // "accName" (else the window's title; "{text}" stands for the title), a description.
    const std::string& AccessibleRole() const { return m_strAccRole; }
    QString AccessibleName() const;
    QString AccessibleDescription() const { return m_strAccDesc; }
    void SetAccessibleDescription(const QString& description);

    // The event handler of the window's controls; true when handled.
    virtual bool _HandleEvent(EventArgs* evt);

    // Called by controls.
    void RelayMouseToToolTip(SWindow* from, unsigned msg, const QPoint& local);
    void NotifyLButtonUp(const QPoint& pt) { OnLButtonUp(pt); }
    IToolTip* GetToolTip() const { return m_pTipCtrl; }
    // Called once the window is destroyed (the application ends its loop).
    void SetOnDestroyed(std::function<void()> fn) { m_onDestroyed = std::move(fn); }
    const std::string& GetLayoutResId() const { return m_strLayout; }

protected:
    virtual bool OnInitDialog() { return true; }
    // Whether the window relays to a tooltip of its own (tooltips and menus do not).
    virtual bool WantsToolTip() const { return true; }
    virtual void OnClose() { DestroyWindow(); }
    virtual void OnTimer(int) {}
    virtual void OnSize(int type, const QSize& size) { (void)type, (void)size; }
    virtual void OnLButtonUp(const QPoint&) {}
    // Enter and Esc pressed in the window (focus anywhere in it); true when used.
    virtual bool OnKeyReturn() { return false; }
    virtual bool OnKeyEscape() { return false; }
    // Page Up (false) and Page Down (true) that no control took; true when used.
    virtual bool OnKeyPage(bool) { return false; }
    bool focusNextPrevChild(bool next) override;
    // Any message; set `handled` to stop the default handling.
    virtual intptr_t OnMessage(unsigned msg, uintptr_t wParam, intptr_t lParam, bool& handled);
    // The root element's own attributes of <SOUI>.
    virtual bool SetHostAttribute(const std::string& name, const std::string& value);

    void closeEvent(QCloseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void Zoom(bool zoom);
    int SizeType() const;
    // Draws the window at a factor when it does not fit its screen.
    void FitToScreen();
    void DrawAtScale(double scale);
    void EmbedRootInView();
    // The window system's move of the window (an intent); false where it is refused.
    virtual bool StartSystemMove();
    // The window system's answer to maximise: granted, or refused (then full screen).
    void SettleZoom();
    // A fixed window again at its layout's size times the start factor, or
    // free to take any size (maximised).
    void FixAtStartScale();
    void LiftFixedSize();
    // Fits the window again after its screen, the screen's size or its DPI changed.
    void RefitToScreen();
    void FollowScreen(QScreen* screen);

    std::string m_strLayout;
    SWindow* m_pRoot = nullptr;
    IToolTip* m_pTipCtrl = nullptr;
    bool m_bCreated = false;
    bool m_bDestroyed = false;
    bool m_bResizable = true;
    bool m_bTranslucent = false;
    QSize m_szInit;
    QSize m_szMin;
    std::map<int, QTimer*> m_timers;
    std::function<void()> m_onDestroyed;
    TIPID m_lastTool;
    bool m_bZoomed = false;
    bool m_bZoomAsked = false;  // maximise asked, the window system has not answered yet
    QTimer* m_pZoomAnswer = nullptr;
    QSize m_sizeBeforeZoom;
    QPoint m_normalPos;  // where restore puts the window back, where the program places it
    QMetaObject::Connection m_screenSignals[4];
    bool m_bFollowsScreen = false;
    QSize m_szLayout;          // the fixed window's size in its layout
    double m_startScale = 1.0;  // the factor it starts (and restores) at
    double m_drawScale = 1.0;
    QGraphicsView* m_pScaleView = nullptr;
    std::string m_strAccRole;
    QString m_strAccName;
    QString m_strAccDesc;

    friend class SCaption;
    QPoint m_dragOffset;
    bool m_bDragging = false;

public:
    // Moves the window with the mouse (used by caption areas). The window
    // manager moves it where it can (startSystemMove): then the pointer is
    // its until the button goes up, no release reaches the window, and
    // BeginDrag returns false. Only where that is refused does the window
    // follow DragTo itself until EndDrag; BeginDrag then returns true.
    bool BeginDrag(const QPoint& globalPos);
    void DragTo(const QPoint& globalPos);
    void EndDrag() { m_bDragging = false; }
    bool IsSelfMoving() const { return m_bDragging; }
};

}  // namespace soui
