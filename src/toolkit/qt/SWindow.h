#pragma once
// The base of every control: a QWidget built from a layout element.
//
// What a window takes from its element (in the order the attributes stand;
// the class defaults and the "class" style come first):
//   name, id (else the named-id table's id of the name), data (user data),
//   pos / size / width / height / offset (see toolkit/core/LayoutPos.h),
//   layout ("vbox"/"hbox", default anchored), interval, padding, margin (a
//   border of colorBorder that also narrows the client area),
//   show / visible, enable, skin, colorBkgnd, colorBorder, alpha,
//   colorText, colorTextHover, colorTextPush, colorTextDisable, font, fontHover,
//   align (left/center/right), valign (top/middle/bottom), textMode (DT_ bits),
//   dotted (ellipsis), multiLines, lineInterval, maxWidth, text (or the
//   element's own text), tip, cursor ("hand"), focusable, msgTransparent.
// Unknown attributes are reported on the debugger output with the element.
//
// Events go to the window's own subscribers, then bubble to its parents and
// finally to its host window's _HandleEvent, until one handles them.
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <string_view>

#include "toolkit/core/Events.h"
#include "toolkit/core/FontDesc.h"
#include "toolkit/core/IObject.h"
#include "toolkit/core/LayoutPos.h"
#include "toolkit/core/SEventSet.h"
#include "toolkit/qt/ISkinObj.h"

class QTimer;

namespace pugi {
class xml_node;
}

namespace soui {

class SHostWnd;

#define SOUI_CLASS_NAME(theClass, baseClass, tag)                                            \
public:                                                                                      \
    static const char* GetClassName() { return tag; }                                        \
    const char* GetObjectClass() const override { return tag; }                              \
    bool IsClass(std::string_view cls) const override { return cls == tag || baseClass::IsClass(cls); }

class SWindow : public QWidget, public SObjectImpl<IObject> {
public:
    explicit SWindow(QWidget* parent = nullptr);
    ~SWindow() override;

    static const char* GetClassName() { return "window"; }
    virtual const char* GetObjectClass() const { return "window"; }
    virtual bool IsClass(std::string_view cls) const { return cls == "window"; }

    // ---- building
    // Applies the element's attributes and builds its children.
    bool InitFromXml(const pugi::xml_node& node);
    // Builds one window per child element; unknown tags are reported and skipped.
    bool CreateChildren(const pugi::xml_node& node);
    // Sets one attribute; false when the name is unknown. `loading` while built from XML.
    virtual bool SetAttribute(const std::string& name, const std::string& value, bool loading = false);
    // Called after the element's attributes and children are in place.
    virtual void OnInitFinished(const pugi::xml_node&) {}

    // ---- tree
    SWindow* GetParentWnd() const;
    SHostWnd* GetHostWnd() const;
    std::vector<SWindow*> GetChildWindows() const;
    // Breadth-first search, `depth` levels deep (-1: all). Null when absent.
    SWindow* FindChildByName(const std::string& name, int depth = -1) const;
    SWindow* FindChildByID(int id, int depth = -1) const;
    // As FindChildByName, and the window must be of class T; otherwise the
    // lookup line goes to the debugger output and the result is null.
    template <class T>
    T* FindChildByName2(const std::string& name, int depth = -1) const {
        SWindow* w = FindChildByName(name, depth);
        T* t = dynamic_cast<T*>(w);
        if (!t || !t->IsClass(T::GetClassName())) {
            LogLookupFailure(T::GetClassName(), name, depth);
            return nullptr;
        }
        return t;
    }
    static void LogLookupFailure(const char* cls, const std::string& name, int depth);

    // ---- text, user data, tooltip
    virtual void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_strText; }
    void SetUserData(uintptr_t data) { m_userData = data; }
    uintptr_t GetUserData() const { return m_userData; }
    void SetToolTipText(const QString& tip) { m_strToolTip = tip; }
    QString GetToolTipText() const { return m_strToolTip; }
    QColor GetBkgndColor() const { return m_colorBkgnd; }

    // ---- accessibility (what the desktop's accessibility bus is told)
    // The name: accName with "{text}" replaced, else the text, else the tooltip.
    QString AccessibleName() const;
    QString AccessibleDescription() const { return m_strAccDesc; }
    const std::string& AccessibleRole() const { return m_strAccRole; }
    bool AccessibleChecked() const { return m_bAccChecked || IsChecked(); }
    // Set by code (list items named after their record); tells the bus when they change.
    void SetAccessibleTexts(const QString& name, const QString& description);
    // The click of a mouse, for accessibility actions and keys; false when the
    // window takes no clicks or is disabled. The window may be gone afterwards.
    bool PerformClick();
    // The focus came with Tab, Shift+Tab or an arrow key (not a click, nor the
    // program's own choice): the focus frame shows.
    bool ShowsFocusFrame() const;

    // ---- state
    uint32_t GetState() const { return m_dwState; }
    // Adds and removes state bits; fires "on_state_changed" when the word changes.
    uint32_t ModifyState(uint32_t add, uint32_t remove, bool update = true);
    bool IsChecked() const { return (m_dwState & WndState_Check) != 0; }
    virtual void SetCheck(bool checked);
    void SetVisible(bool visible, bool update = true);
    // With `checkParent`, false when an ancestor up to the host is hidden.
    bool IsVisible(bool checkParent = false) const;
    // Disabling keeps in mind a focus inside; enabling again gives it back.
    void EnableWindow(bool enable, bool update = true);
    bool IsDisabled(bool checkParent = false) const;
    void SetFocus();
    bool IsFocused() const;
    // 0 normal, 1 hover, 2 pushed or checked, 3 disabled.
    int StateIndex() const;

    // ---- events
    SEventSet* GetEventSet() { return &m_evtSet; }
    bool subscribeEvent(int eventId, const Subscriber& subscriber) { return m_evtSet.subscribeEvent(eventId, subscriber); }
    bool unsubscribeEvent(int eventId, const Subscriber& subscriber) { return m_evtSet.unsubscribeEvent(eventId, subscriber); }
    // Own subscribers, then parents, then the host; true when handled.
    bool FireEvent(EventArgs& evt);
    bool FireCommand();

    // ---- layout
    const LayoutParam& GetLayoutParam() const { return m_layoutParam; }
    // The preferred size for wrap-content (hints: the space offered, -1 = any).
    virtual QSize GetDesiredSize(int widthHint = -1);
    // Places the children by their positions inside the client area.
    virtual void UpdateChildrenPosition();
    // After a change of own position or size: the parent lays its children out again.
    void RequestRelayout();
    QRect GetClientRect() const;  // local coordinates, inside margin and padding

    // ---- look
    void SetSkin(ISkinObjPtr skin);
    ISkinObjPtr GetSkin() const { return m_pBgSkin; }
    QColor GetTextColor() const;
    QFont GetTextFont() const;
    void SetTextColor(const QColor& color) { m_colorText[0] = color; update(); }

    // ---- timers (OnTimer is called with the id)
    void SetTimer(int id, int elapseMs);
    void KillTimer(int id);

protected:
    virtual void OnTimer(int) {}
    // Painting: background (colour, skin, border), then content, then text.
    void paintEvent(QPaintEvent*) override;
    virtual void OnPaintBackground(QPainter& painter);
    virtual void OnPaintContent(QPainter& painter);
    QRect GetTextRect() const;
    void DrawText(QPainter& painter, const QRect& rect, const QString& text) const;
    int TextFlags() const;
    // Preferred size of a text in this window's font and text mode.
    QSize MeasureText(const QString& text, int widthHint) const;

    // A click is a left press and release inside the window. Only windows
    // that take clicks (buttons, radios, captions, views) keep the press;
    // others pass it on to their parent.
    virtual void OnClick() {}
    bool m_bClickable = false;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    // A root window drawn at a scale has no parent widget: Tab goes to its host's chain.
    bool focusNextPrevChild(bool next) override;
    void PaintFocusFrame(QPainter& painter, const QRect& rect) const;
    void RelayMouse(unsigned msg, QMouseEvent* e);

    LayoutParam m_layoutParam;
    enum class LayoutKind { Anchor, VBox, HBox } m_layoutKind = LayoutKind::Anchor;
    int m_nInterval = 0;
    QMargins m_padding;
    QMargins m_margin;
    ISkinObjPtr m_pBgSkin;
    QColor m_colorBkgnd;
    QColor m_colorBorder;
    QColor m_colorText[4];  // normal, hover, pushed, disabled
    FontDesc m_font;
    bool m_bHasFont = false;
    FontDesc m_fontHover;
    bool m_bHasFontHover = false;
    int m_nTextMode = 0x0 | 0x4 | 0x20;  // left, vertically centred, single line
    bool m_bDotted = false;
    bool m_bMultiLines = false;
    int m_nLineInterval = 0;
    int m_nMaxWidth = -1;
    int m_nAlpha = 255;
    QString m_strText;
    QString m_strToolTip;
    uintptr_t m_userData = 0;
    uint32_t m_dwState = WndState_Normal;
    SEventSet m_evtSet;
    std::map<int, QTimer*> m_timers;
    bool m_bLaidOut = false;
    QString m_strAccName;
    QString m_strAccDesc;
    std::string m_strAccRole;
    bool m_bAccChecked = false;
    Qt::FocusReason m_focusReason = Qt::NoFocusReason;  // none yet, or only the window's activation
    QPointer<QWidget> m_pFocusKept;     // had the focus when this window was disabled
    QPointer<QWidget> m_pFocusMovedTo;  // where Qt put it then
};

}  // namespace soui
