/*
 * Builds, lays out, paints and drives the widgets of the XML layouts on top of QWidget.
 * InitFromXml applies a node's attributes and creates its children recursively, ending in a layout
 * pass; later changes of size or text go through the parent's UpdateChildrenPosition, which asks
 * GetDesiredSize for content-sized children. Mouse, key and enable calls end in ModifyState, whose
 * bits pick the skin picture, text colour and hover font at the next paint. Events climb from
 * FireEvent through the parents to the host. Handlers may destroy the window, so the click and
 * event paths hold a QPointer to it.
 */
#include "toolkit/qt/SWindow.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>
#include <deque>
#include <pugixml.hpp>

#include "platform/DebugOutput.h"
#include "toolkit/core/AttrParse.h"
#include "toolkit/qt/FontMap.h"
#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/WinMsg.h"

namespace soui {

namespace {

// Same values as the Windows DrawText flags, so a numeric "textMode" can be used as it stands: 37
// is 0x25, which centres both ways on a single line.
constexpr int DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10,
              DT_SINGLELINE = 0x20, DT_END_ELLIPSIS = 0x8000;

void TellAccessibility(QWidget* w, QAccessible::Event what) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(w, what);
    QAccessible::updateAccessibility(&event);
}

void TellCheckedChanged(QWidget* w) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    // Names the state that changed, not its new value, so it is true for unchecking as well.
    changed.checked = true;
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}

QMargins ParseMargins(const std::string& value) {
    CRect r;
    // A value that can't be parsed gives zero margins, so a bad "padding" also wipes the one set
    // before.
    if (!ParseRect4(value, r)) return {};
    return QMargins(r.left, r.top, r.right, r.bottom);
}

}  // namespace

SWindow::SWindow(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and the tooltip relay in
    // mouseMoveEvent would miss plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

SWindow::~SWindow() = default;

// ---------------------------------------------------------------- building

bool SWindow::InitFromXml(const pugi::xml_node& node) {
    SApplication* app = SApplication::getSingletonPtr();
    AttrList attrs;
    if (app) attrs = app->GetUiDef().EffectiveAttributes(GetObjectClass(), node);
    else
        for (auto a : node.attributes()) attrs.emplace_back(a.name(), a.value());
    for (const auto& [name, value] : attrs) {
        if (name == "class") continue;
        if (!SetAttribute(name, value, true))
            platform::OutputDebugStringA("layout: <" + std::string(node.name()) + " name=\"" +
                                         node.attribute("name").value() + "\">: unknown attribute \"" + name + "\"");
    }
    if (GetID() == 0 && !GetName().empty() && app) SetID(app->GetNamedID().IdOf(GetName()));
    std::string text = node.text().get();
    // Text between the tags is a fallback for a missing or empty "text" attribute, so the
    // attributes must be applied first.
    if (!Trim(text).empty() && m_strText.isEmpty()) m_strText = Q(std::string(Trim(text)));
    CreateChildren(node);
    OnInitFinished(node);
    return true;
}

bool SWindow::CreateChildren(const pugi::xml_node& node) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app) return false;
    bool ok = true;
    for (auto child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string tag = child.name();
        if (tag == "template" || tag == "liststyle" || tag == "editstyle") continue;  // views read these
        SWindow* w = app->CreateWindowByName(tag);
        if (!w) {
            platform::OutputDebugStringA("layout: unknown window class <" + tag + "> (name \"" +
                                         child.attribute("name").value() + "\")");
            ok = false;
            continue;
        }
        // The parent comes first because attributes may look upwards during InitFromXml:
        // SetWindowText, for one, can ask the parent for a new layout.
        w->setParent(this);
        w->InitFromXml(child);
        // A child is shown unless its own attributes hid it; a widget added to
        // a parent that is already on screen would otherwise stay hidden.
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->setVisible(true);
    }
    UpdateChildrenPosition();
    return ok;
}

// While loading, the relayout and repaint requests made here are skipped, because CreateChildren
// ends with a layout of its own; at run time a new position or size lays the parent out again. An
// unknown name returns false, which InitFromXml logs. Numbers read into n are stored only if they
// parse, so a bad "id" or "alpha" keeps the old value.
bool SWindow::SetAttribute(const std::string& name, const std::string& value, bool loading) {
    int n = 0;
    if (name == "name") {
        SetName(value);
        setObjectName(Q(value));
    } else if (name == "id") {
        if (ParseInt(value, n)) SetID(n);
    } else if (name == "data") {
        if (ParseInt(value, n)) m_userData = static_cast<uintptr_t>(n);
    } else if (name == "pos") {
        auto pos = ParsePos(value);
        // A bad "pos" clears the old one instead of keeping it, and the window is then laid out as
        // one without a position.
        m_layoutParam.pos = pos ? *pos : std::vector<PosItem>{};
        if (!pos) platform::OutputDebugStringA("layout: bad pos \"" + value + "\" of \"" + GetName() + "\"");
        if (!loading) RequestRelayout();
    } else if (name == "size") {
        auto parts = SplitTrim(value, ',');
        // Anything but two parts is ignored: "100,30" sets both, "100" sets neither.
        if (parts.size() == 2) {
            ParseSizeSpec(parts[0], m_layoutParam.width);
            ParseSizeSpec(parts[1], m_layoutParam.height);
        }
        if (!loading) RequestRelayout();
    } else if (name == "width") {
        ParseSizeSpec(value, m_layoutParam.width);
        if (!loading) RequestRelayout();
    } else if (name == "height") {
        ParseSizeSpec(value, m_layoutParam.height);
        if (!loading) RequestRelayout();
    } else if (name == "offset") {
        auto parts = SplitTrim(value, ',');
        if (parts.size() == 2) {
            m_layoutParam.offsetX = std::strtof(parts[0].c_str(), nullptr);
            m_layoutParam.offsetY = std::strtof(parts[1].c_str(), nullptr);
        }
    } else if (name == "layout") {
        std::string v = ToLower(value);
        m_layoutKind = (v == "vbox" || v == "vert") ? LayoutKind::VBox
                       : (v == "hbox" || v == "horz") ? LayoutKind::HBox
                                                      : LayoutKind::Anchor;
    } else if (name == "interval") {
        ParseInt(value, m_nInterval);
    } else if (name == "padding") {
        m_padding = ParseMargins(value);
    } else if (name == "margin" || name == "inset") {
        m_margin = ParseMargins(value);
    } else if (name == "margin-x") {
        if (ParseInt(value, n)) m_margin.setLeft(n), m_margin.setRight(n);
    } else if (name == "margin-y") {
        if (ParseInt(value, n)) m_margin.setTop(n), m_margin.setBottom(n);
    } else if (name == "show" || name == "visible") {
        SetVisible(ParseBool(value), !loading);
    } else if (name == "enable") {
        EnableWindow(ParseBool(value), !loading);
    } else if (name == "skin") {
        SApplication* app = SApplication::getSingletonPtr();
        SetSkin(app ? app->GetSkin(value) : nullptr);
    } else if (name == "colorBkgnd") {
        m_colorBkgnd = ToQColor(value);
    } else if (name == "colorBorder") {
        m_colorBorder = ToQColor(value);
    } else if (name == "alpha") {
        if (ParseInt(value, n)) m_nAlpha = std::clamp(n, 0, 255);
    } else if (name == "colorText") {
        m_colorText[0] = ToQColor(value);
    } else if (name == "colorTextHover") {
        m_colorText[1] = ToQColor(value);
    } else if (name == "colorTextPush") {
        m_colorText[2] = ToQColor(value);
    } else if (name == "colorTextDisable") {
        m_colorText[3] = ToQColor(value);
    } else if (name == "font") {
        SApplication* app = SApplication::getSingletonPtr();
        FontDesc base = app ? app->GetUiDef().DefaultFont() : FontDesc{};
        m_font = ParseFontDesc(value, base);
        m_bHasFont = true;
    } else if (name == "fontHover") {
        // Starts from the normal font only if "font" was applied before, so the order of the two
        // attributes matters.
        m_fontHover = ParseFontDesc(value, m_bHasFont ? m_font : FontDesc{});
        m_bHasFontHover = true;
    } else if (name == "align") {
        std::string v = ToLower(value);
        // Both bits are cleared first because TextFlags tests the centre bit before the right one:
        // going from center (0x1) to right (0x2) would otherwise leave 0x3, which still centres.
        m_nTextMode &= ~(DT_CENTER | DT_RIGHT);
        if (v == "center") m_nTextMode |= DT_CENTER;
        else if (v == "right") m_nTextMode |= DT_RIGHT;
    } else if (name == "valign") {
        std::string v = ToLower(value);
        m_nTextMode &= ~(DT_VCENTER | DT_BOTTOM);
        if (v == "middle" || v == "center") m_nTextMode |= DT_VCENTER;
        else if (v == "bottom") m_nTextMode |= DT_BOTTOM;
    } else if (name == "textMode") {
        // Replaces the whole mode, including what "align" and "valign" set earlier; applied later,
        // those change only their own bits.
        if (ParseInt(value, n)) m_nTextMode = n;
    } else if (name == "dotted") {
        m_bDotted = ParseBool(value);
    } else if (name == "multiLines" || name == "multilines") {
        m_bMultiLines = ParseBool(value);
    } else if (name == "lineInterval") {
        ParseInt(value, m_nLineInterval);
    } else if (name == "maxWidth") {
        ParseInt(value, m_nMaxWidth);
    } else if (name == "text") {
        SetWindowText(Q(value));
    } else if (name == "tip") {
        m_strToolTip = Q(value);
    } else if (name == "cursor") {
        std::string v = ToLower(value);
        setCursor(v == "hand" ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } else if (name == "focusable") {
        setFocusPolicy(ParseBool(value) ? Qt::StrongFocus : Qt::NoFocus);
    } else if (name == "accName") {
        m_strAccName = Q(value);
    } else if (name == "accDesc") {
        m_strAccDesc = Q(value);
    } else if (name == "accRole") {
        m_strAccRole = ToLower(value);
    } else if (name == "accChecked") {
        m_bAccChecked = ParseBool(value);
    } else if (name == "msgTransparent") {
        setAttribute(Qt::WA_TransparentForMouseEvents, ParseBool(value));
    } else if (name == "drawFocusRect" || name == "tabStop" || name == "wantTab" || name == "float" ||
               name == "hoverCursor" || name == "sep") {
        // Accepted for the layouts' sake; focus rectangles and tab order are Qt's.
    } else {
        return false;
    }
    if (!loading) update();
    return true;
}

// ---------------------------------------------------------------- tree

SWindow* SWindow::GetParentWnd() const { return dynamic_cast<SWindow*>(parentWidget()); }

// Climbs to the nearest host and remembers the last widget passed. The root of a scaled window has
// no parent widget, so its climb ends without a host; the root is then followed into its graphics
// scene, where the view's parent is the host.
SHostWnd* SWindow::GetHostWnd() const {
    const QWidget* top = this;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* host = dynamic_cast<SHostWnd*>(w)) return host;
        top = w;
    }
    // A window drawn at a scale holds its root in a graphics view.
    if (QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
        if (QGraphicsScene* scene = proxy->scene())
            for (QGraphicsView* view : scene->views())
                if (auto* host = dynamic_cast<SHostWnd*>(view->parentWidget())) return host;
    }
    return nullptr;
}

// Direct children only, in Qt's child order, hidden ones included. The layout gets its list in
// this order, and raise() or lower() on a child changes it.
std::vector<SWindow*> SWindow::GetChildWindows() const {
    std::vector<SWindow*> out;
    for (QObject* o : children())
        if (auto* w = dynamic_cast<SWindow*>(o)) out.push_back(w);
    return out;
}

// Searches level by level, so among equal names the nearest to this window wins. A depth of 1
// looks at the direct children only, 0 finds nothing and a negative depth searches the whole tree.
// The window itself is not tested.
SWindow* SWindow::FindChildByName(const std::string& name, int depth) const {
    if (name.empty()) return nullptr;
    std::deque<std::pair<const SWindow*, int>> queue{{this, 0}};
    while (!queue.empty()) {
        auto [w, level] = queue.front();
        queue.pop_front();
        if (depth >= 0 && level >= depth) continue;
        for (SWindow* child : w->GetChildWindows()) {
            if (child->GetName() == name) return child;
            queue.emplace_back(child, level + 1);
        }
    }
    return nullptr;
}

SWindow* SWindow::FindChildByID(int id, int depth) const {
    std::deque<std::pair<const SWindow*, int>> queue{{this, 0}};
    while (!queue.empty()) {
        auto [w, level] = queue.front();
        queue.pop_front();
        if (depth >= 0 && level >= depth) continue;
        for (SWindow* child : w->GetChildWindows()) {
            if (child->GetID() == id) return child;
            queue.emplace_back(child, level + 1);
        }
    }
    return nullptr;
}

void SWindow::LogLookupFailure(const char* cls, const std::string& name, int depth) {
    platform::OutputDebugStringA("FindChildByName2 Failed, no window of class [" + std::string(cls) +
                                 "] with name of [" + name + "] was found within [" + std::to_string(depth) +
                                 "] levels");
}

// ---------------------------------------------------------------- text & state

void SWindow::SetWindowText(const QString& text) {
    if (m_strText == text) return;
    m_strText = text;
    TellAccessibility(this, QAccessible::NameChanged);
    // Only a size taken from the content depends on the text. m_strText must already hold the new
    // text, since the parent's layout measures this window through MeasureText.
    if (m_layoutParam.width == SIZE_WRAP_CONTENT || m_layoutParam.height == SIZE_WRAP_CONTENT ||
        (m_layoutParam.pos.size() == 2 && m_layoutParam.width == SIZE_UNSPECIFIED))
        RequestRelayout();
    update();
}

// Changes state bits and returns the old ones. Removal comes before adding, so a bit in both masks
// ends up set. Without a real change there is no repaint and no event. The event goes out
// synchronously and a handler may destroy this window, so after FireEvent only a local is read;
// nothing that touches a member may be added there.
uint32_t SWindow::ModifyState(uint32_t add, uint32_t remove, bool doUpdate) {
    uint32_t old = m_dwState;
    uint32_t now = (old & ~remove) | add;
    if (now == old) return old;
    m_dwState = now;
    if (doUpdate) update();
    if ((old ^ now) & WndState_Check) TellCheckedChanged(this);
    EventArgsPtr evt(new EventSwndStateChanged(this));
    auto* e = static_cast<EventSwndStateChanged*>(evt.get());
    e->dwOldState = old;
    e->dwNewState = now;
    FireEvent(*e);
    return old;
}

void SWindow::SetCheck(bool checked) {
    if (checked) ModifyState(WndState_Check, 0);
    else ModifyState(0, WndState_Check);
}

void SWindow::SetVisible(bool visible, bool) {
    // Read before setVisible, which changes isHidden. Showing a window that was not hidden reports
    // nothing.
    const bool shown = visible && isHidden();
    setVisible(visible);
    // A switch of two buttons shows its other half: to the bus its checked state changed.
    if (shown && m_strAccRole == "checkbox") TellCheckedChanged(this);
}

// An explicit name wins, then the text, then the tooltip. With the accessible name "Delete {text}"
// and the text "Draft" the result is "Delete Draft".
QString SWindow::AccessibleName() const {
    if (!m_strAccName.isEmpty()) {
        QString name = m_strAccName;
        return name.replace(QStringLiteral("{text}"), m_strText);
    }
    return m_strText.isEmpty() ? m_strToolTip : m_strText;
}

void SWindow::SetAccessibleTexts(const QString& name, const QString& description) {
    if (name != m_strAccName) {
        m_strAccName = name;
        TellAccessibility(this, QAccessible::NameChanged);
    }
    if (description != m_strAccDesc) {
        m_strAccDesc = description;
        TellAccessibility(this, QAccessible::DescriptionChanged);
    }
}

bool SWindow::PerformClick() {
    // Tests Qt's own enabled flag as well as the state bit of this window and its parents. False
    // means that no click took place; once the press has begun the result is true, even if a
    // handler destroyed the window.
    if (!m_bClickable || !isEnabled() || IsDisabled(true)) return false;
    // Pressed and released as by the mouse: handlers tell a user's click from the program's by the press.
    QPointer<SWindow> guard(this);
    ModifyState(WndState_PushDown, 0);
    if (!guard) return true;
    OnClick();  // may close or destroy the window
    if (guard) ModifyState(0, WndState_PushDown);
    return true;
}

bool SWindow::ShowsFocusFrame() const {
    const bool byKeys = m_focusReason == Qt::TabFocusReason || m_focusReason == Qt::BacktabFocusReason ||
                        m_focusReason == Qt::ShortcutFocusReason;
    // The reason alone is not enough, as m_focusReason keeps its value after the focus is gone.
    return hasFocus() && byKeys;
}

bool SWindow::IsVisible(bool checkParent) const {
    if (isHidden()) return false;
    if (!checkParent) return true;
    for (SWindow* p = GetParentWnd(); p; p = p->GetParentWnd())
        if (p->isHidden()) return false;
    return true;
}

void SWindow::EnableWindow(bool enable, bool doUpdate) {
    // The keyboard comes back where it was once the window is enabled again,
    // unless the user has taken it elsewhere meanwhile.
    QWidget* focus = window()->focusWidget();
    // The focus must be read before setEnabled(false), because Qt moves it off a disabled widget.
    // Say it is in edit A and lands on B: A is kept and B noted, and enabling gives A the focus
    // back only if B still has it.
    const bool keep = !enable && focus && (focus == this || isAncestorOf(focus));
    if (keep) m_pFocusKept = focus;
    setEnabled(enable);
    if (keep) m_pFocusMovedTo = window()->focusWidget();
    if (enable && m_pFocusKept) {
        if (window()->focusWidget() == m_pFocusMovedTo && m_pFocusKept->isVisible() && m_pFocusKept->isEnabled())
            m_pFocusKept->setFocus(Qt::ActiveWindowFocusReason);
        // Forgotten even when the focus was not given back, so a later enable can't pull it away.
        m_pFocusKept = nullptr;
        m_pFocusMovedTo = nullptr;
    }
    // Disabling drops hover and press as well, because a disabled widget gets no mouse events that
    // would clear them, and they would show again once it is enabled.
    if (enable) ModifyState(0, WndState_Disable, doUpdate);
    else ModifyState(WndState_Disable, WndState_Hover | WndState_PushDown, doUpdate);
}

bool SWindow::IsDisabled(bool checkParent) const {
    if (m_dwState & WndState_Disable) return true;
    if (!checkParent) return false;
    for (SWindow* p = GetParentWnd(); p; p = p->GetParentWnd())
        if (p->GetState() & WndState_Disable) return true;
    return false;
}

void SWindow::SetFocus() {
    // The wider policy stays, so later clicks focus the window too, while Tab still skips it.
    if (focusPolicy() == Qt::NoFocus) setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
}

bool SWindow::IsFocused() const { return hasFocus(); }

// Order of precedence: disabled, here or in a parent, gives 3, pressed or checked 2, hovered 1,
// otherwise 0. A checked button under the mouse therefore shows 2. The result is both the skin
// state and the index into m_colorText.
int SWindow::StateIndex() const {
    if (IsDisabled(true)) return 3;
    if (m_dwState & (WndState_PushDown | WndState_Check)) return 2;
    if (m_dwState & WndState_Hover) return 1;
    return 0;
}

// ---------------------------------------------------------------- events

bool SWindow::FireEvent(EventArgs& evt) {
    // A handler may destroy this window, so guard is tested before anything else of it is used.
    // evt belongs to the caller and stays valid.
    QPointer<SWindow> guard(this);
    m_evtSet.FireEvent(evt);
    if (!guard || evt.handled > 0 || !evt.bubbleUp) return evt.handled > 0;
    if (SWindow* parent = GetParentWnd()) return parent->FireEvent(evt);
    // Reached only where the SWindow parents end, so the host sees an event once, after the whole
    // chain has let it pass.
    if (SHostWnd* host = GetHostWnd()) {
        if (host->_HandleEvent(&evt)) ++evt.handled;
    }
    return evt.handled > 0;
}

bool SWindow::FireCommand() {
    EventArgsPtr evt(new EventCmd(this));
    return FireEvent(*evt.get());
}

// ---------------------------------------------------------------- layout

QRect SWindow::GetClientRect() const { return rect().marginsRemoved(m_margin).marginsRemoved(m_padding); }

// The content is the largest of the laid-out children, the text and the skin in each direction;
// margin and padding come on top. Text of 80 by 16 on a skin of 60 by 24 with a padding of 10 all
// round gives 80 by 24, then 100 by 44. widthHint limits only the wrapping of this window's own
// text; children are measured without one.
QSize SWindow::GetDesiredSize(int widthHint) {
    QSize content;
    std::vector<LayoutChild> kids;
    for (SWindow* child : GetChildWindows()) {
        LayoutChild c;
        c.param = child->GetLayoutParam();
        QSize pref = child->GetDesiredSize();
        c.preferred = {pref.width(), pref.height()};
        kids.push_back(c);
    }
    if (!kids.empty()) {
        CSize s = m_layoutKind == LayoutKind::Anchor ? WrapContentSize(kids)
                                                     : LinearWrapSize(m_layoutKind == LayoutKind::VBox, m_nInterval, kids);
        content = QSize(s.cx, s.cy);
    }
    if (!m_strText.isEmpty()) content = content.expandedTo(MeasureText(m_strText, widthHint));
    if (m_pBgSkin) content = content.expandedTo(m_pBgSkin->GetSkinSize());
    int extraW = m_margin.left() + m_margin.right() + m_padding.left() + m_padding.right();
    int extraH = m_margin.top() + m_margin.bottom() + m_padding.top() + m_padding.bottom();
    return QSize(content.width() + extraW, content.height() + extraH);
}

void SWindow::UpdateChildrenPosition() {
    std::vector<SWindow*> windows = GetChildWindows();
    if (windows.empty()) return;
    std::vector<LayoutChild> kids;
    kids.reserve(windows.size());
    for (SWindow* child : windows) {
        LayoutChild c;
        c.param = child->GetLayoutParam();
        // Measuring goes down through the whole subtree, so it is done only where one of these
        // cases holds. The test with != is true when exactly one dimension is given: without a
        // pos, a width of 100 and no height is measured, while a child with neither is not, unless
        // a box layout asks for it.
        bool needsContent = c.param.width == SIZE_WRAP_CONTENT || c.param.height == SIZE_WRAP_CONTENT ||
                            (c.param.pos.size() == 2 &&
                             (c.param.width == SIZE_UNSPECIFIED || c.param.height == SIZE_UNSPECIFIED)) ||
                            (c.param.pos.empty() && (c.param.width == SIZE_UNSPECIFIED) != (c.param.height == SIZE_UNSPECIFIED)) ||
                            m_layoutKind != LayoutKind::Anchor;
        if (needsContent) {
            QSize pref = child->GetDesiredSize(GetClientRect().width());
            c.preferred = {pref.width(), pref.height()};
        }
        kids.push_back(c);
    }
    CRect client = ToCRect(GetClientRect());
    if (m_layoutKind == LayoutKind::Anchor) LayoutAnchored(client, kids);
    else LayoutLinear(client, m_layoutKind == LayoutKind::VBox, m_nInterval, kids);
    for (size_t i = 0; i < windows.size(); ++i) {
        QRect r = ToQRect(kids[i].rect);
        // A new size reaches the grandchildren through resizeEvent. If the geometry already fits,
        // Qt sends none, so a child not yet laid out gets its first pass by hand.
        if (windows[i]->geometry() != r) windows[i]->setGeometry(r);
        else if (!windows[i]->m_bLaidOut) windows[i]->UpdateChildrenPosition();
        windows[i]->m_bLaidOut = true;
    }
}

void SWindow::RequestRelayout() {
    // Goes up one level: the siblings are placed again, but the parent keeps its own size even if
    // its content grew.
    if (SWindow* parent = GetParentWnd()) parent->UpdateChildrenPosition();
}

void SWindow::resizeEvent(QResizeEvent*) { UpdateChildrenPosition(); }

// ---------------------------------------------------------------- look

void SWindow::SetSkin(ISkinObjPtr skin) {
    m_pBgSkin = std::move(skin);
    update();
}

QColor SWindow::GetTextColor() const {
    int state = StateIndex();
    // A checked and hovered window without a push colour takes the hover colour if there is one,
    // then the normal one, then black.
    if (state == 2 && !m_colorText[2].isValid() && (m_dwState & WndState_Hover)) state = 1;
    if (m_colorText[state].isValid()) return m_colorText[state];
    return m_colorText[0].isValid() ? m_colorText[0] : QColor(Qt::black);
}

QFont SWindow::GetTextFont() const {
    if (m_bHasFontHover && (m_dwState & WndState_Hover)) return MakeFont(m_fontHover);
    if (m_bHasFont) return MakeFont(m_font);
    SApplication* app = SApplication::getSingletonPtr();
    return MakeFont(app ? app->GetUiDef().DefaultFont() : FontDesc{});
}

// Background, content and focus frame are painted in this order, so later ones cover earlier ones.
// The window's alpha applies to the first two; PaintFocusFrame sets the opacity back to 1.
void SWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_nAlpha < 255) painter.setOpacity(m_nAlpha / 255.0);
    OnPaintBackground(painter);
    OnPaintContent(painter);
    // A window reached with the keyboard shows where the keyboard is.
    if (ShowsFocusFrame()) PaintFocusFrame(painter, rect());
}

void SWindow::PaintFocusFrame(QPainter& painter, const QRect& r) const {
    painter.save();
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x0D, 0xA1, 0xEC), 1, Qt::DotLine));  // the skin's link blue
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's size, so 100 by 30
    // is passed as 99 by 29 to keep the right and bottom edges inside.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

bool SWindow::focusNextPrevChild(bool next) {
    // A root inside a graphics view has no parent widget but still a host; there the host moves
    // the focus instead of Qt.
    if (!parentWidget())
        if (SHostWnd* host = GetHostWnd()) return host->MoveFocusInChain(next);
    return QWidget::focusNextPrevChild(next);
}

void SWindow::keyPressEvent(QKeyEvent* e) {
    // Space and Enter press a focused button, as a click does; not one that
    // Qt focused only because its window came to the front (a dialog's first
    // Tab stop), where Enter and Esc stay the window's own.
    const bool press = e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // focusInEvent does not store ActiveWindowFocusReason, so a window focused only that way still
    // has NoFocusReason here.
    const bool chosen = m_focusReason != Qt::NoFocusReason;
    if (m_bClickable && press && chosen && hasFocus() && e->modifiers() == Qt::NoModifier && isEnabled()) {
        e->accept();
        PerformClick();  // may close or destroy the window
        return;
    }
    QWidget::keyPressEvent(e);
}

void SWindow::focusInEvent(QFocusEvent* e) {
    // A window coming back to the front keeps how its focus first came.
    if (e->reason() != Qt::ActiveWindowFocusReason) m_focusReason = e->reason();
    QWidget::focusInEvent(e);
    update();
}

void SWindow::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

void SWindow::OnPaintBackground(QPainter& painter) {
    if (m_colorBkgnd.isValid()) painter.fillRect(rect(), m_colorBkgnd);
    if (m_pBgSkin) m_pBgSkin->Draw(painter, rect(), StateIndex());
    // The margin is the border's thickness, so a border colour without a margin draws nothing.
    if (m_colorBorder.isValid() && !m_margin.isNull()) {
        QRect r = rect();
        painter.fillRect(QRect(r.left(), r.top(), r.width(), m_margin.top()), m_colorBorder);
        // QRect::bottom() is the last row inside, hence the 1: with a height of 40 and a bottom
        // margin of 2 the strip starts at 39 - 2 + 1 = 38 and covers rows 38 and 39.
        painter.fillRect(QRect(r.left(), r.bottom() - m_margin.bottom() + 1, r.width(), m_margin.bottom()), m_colorBorder);
        painter.fillRect(QRect(r.left(), r.top(), m_margin.left(), r.height()), m_colorBorder);
        painter.fillRect(QRect(r.right() - m_margin.right() + 1, r.top(), m_margin.right(), r.height()), m_colorBorder);
    }
}

void SWindow::OnPaintContent(QPainter& painter) {
    if (!m_strText.isEmpty()) DrawText(painter, GetTextRect(), m_strText);
}

QRect SWindow::GetTextRect() const { return GetClientRect(); }

int SWindow::TextFlags() const {
    int flags = 0;
    if (m_nTextMode & DT_CENTER) flags |= Qt::AlignHCenter;
    else if (m_nTextMode & DT_RIGHT) flags |= Qt::AlignRight;
    else flags |= Qt::AlignLeft;
    if (m_nTextMode & DT_VCENTER) flags |= Qt::AlignVCenter;
    else if (m_nTextMode & DT_BOTTOM) flags |= Qt::AlignBottom;
    else flags |= Qt::AlignTop;
    return flags;
}

void SWindow::DrawText(QPainter& painter, const QRect& rect, const QString& text) const {
    painter.save();
    QFont font = GetTextFont();
    painter.setFont(font);
    painter.setPen(GetTextColor());
    int flags = TextFlags();
    // MeasureText makes the same test. The two must stay in step, or a window sized to its text
    // would not fit what is drawn.
    bool multi = m_bMultiLines || ((m_nTextMode & DT_WORDBREAK) && !(m_nTextMode & DT_SINGLELINE));
    if (!multi) {
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (m_bDotted || (m_nTextMode & DT_END_ELLIPSIS))
            shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, rect.width());
        painter.drawText(rect, flags | Qt::TextSingleLine, shown);
        painter.restore();
        return;
    }
    // Several lines with the line gap between them.
    QFontMetrics fm(font);
    std::vector<std::pair<QString, int>> lines;  // text, width
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(para, font);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // Setting the width is what breaks the line, so the text range may be read only after
            // it.
            line.setLineWidth(rect.width());
            lines.emplace_back(para.mid(line.textStart(), line.textLength()), int(line.naturalTextWidth()));
        }
        layout.endLayout();
        if (para.isEmpty()) lines.emplace_back(QString(), 0);
    }
    int lineH = fm.height();
    int total = int(lines.size()) * lineH + std::max(0, int(lines.size()) - 1) * m_nLineInterval;
    int y = rect.top();
    if (flags & Qt::AlignVCenter) y = rect.top() + (rect.height() - total) / 2;
    else if (flags & Qt::AlignBottom) y = rect.bottom() + 1 - total;
    for (const auto& [line, width] : lines) {
        // A wrapped line keeps the space at its break, which would push centred or right-aligned
        // text off its place. Leading blanks are lost as well.
        QString shown = line.trimmed();
        QRect lr(rect.left(), y, rect.width(), lineH);
        painter.drawText(lr, (flags & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        y += lineH + m_nLineInterval;
    }
    painter.restore();
}

QSize SWindow::MeasureText(const QString& text, int widthHint) const {
    QFontMetrics fm(GetTextFont());
    bool multi = m_bMultiLines || ((m_nTextMode & DT_WORDBREAK) && !(m_nTextMode & DT_SINGLELINE));
    if (!multi) {
        QString oneLine = text;
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QSize(fm.horizontalAdvance(oneLine) + 1, fm.height());
    }
    // maxWidth wins over the hint, so 300 with a hint of 500 wraps at 300; with neither, 10000 is
    // wide enough that ordinary text breaks only at its newlines.
    int limit = m_nMaxWidth > 0 ? m_nMaxWidth : (widthHint > 0 ? widthHint : 10000);
    int width = 0, count = 0;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(para, GetTextFont());
        layout.beginLayout();
        int before = count;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(limit);
            // Rounded up, as the width is fractional: 120.3 becomes 121, and 122 with the spare
            // pixel added on return. Rounding down could make the text wrap again at its own
            // measured width.
            width = std::max(width, int(std::ceil(line.naturalTextWidth())));
            ++count;
        }
        layout.endLayout();
        if (count == before) ++count;
    }
    return QSize(width + 1, count * fm.height() + std::max(0, count - 1) * m_nLineInterval);
}

// ---------------------------------------------------------------- timers

void SWindow::SetTimer(int id, int elapseMs) {
    // The reference points into the map, where a new id starts as null, so the timer created below
    // is stored at once. Calling again with the same id restarts the running timer instead of
    // adding one; it repeats until KillTimer.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        // Window timers never fire early; Qt's coarse timers may, by up to 5 %.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(elapseMs);
}

void SWindow::KillTimer(int id) {
    auto it = m_timers.find(id);
    // Stopped but kept for the next SetTimer. This also lets OnTimer kill its own timer, as the
    // object lives on while its signal is being delivered. Unknown ids are ignored.
    if (it != m_timers.end() && it->second) it->second->stop();
}

// ---------------------------------------------------------------- mouse

void SWindow::enterEvent(QEnterEvent*) { ModifyState(WndState_Hover, 0); }

// Dropping the press too means that a release after leaving is not taken as a click.
void SWindow::leaveEvent(QEvent*) { ModifyState(0, WndState_Hover | WndState_PushDown); }

void SWindow::RelayMouse(unsigned msg, QMouseEvent* e) {
    if (SHostWnd* host = GetHostWnd()) host->RelayMouseToToolTip(this, msg, e->position().toPoint());
}

void SWindow::mousePressEvent(QMouseEvent* e) {
    unsigned msg = e->button() == Qt::LeftButton ? WM_LBUTTONDOWN
                   : e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    // Relayed before the event can be ignored, so that a press on a window that isn't clickable
    // reaches the tooltip as well.
    RelayMouse(msg, e);
    // An ignored press goes on to the parent, so a click on a label inside a button reaches the
    // button.
    if (e->button() != Qt::LeftButton || !m_bClickable) return e->ignore();
    if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
    ModifyState(WndState_PushDown, 0);
    e->accept();
}

void SWindow::mouseReleaseEvent(QMouseEvent* e) {
    unsigned msg = e->button() == Qt::LeftButton ? WM_LBUTTONUP
                   : e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_MBUTTONUP;
    RelayMouse(msg, e);
    if (e->button() != Qt::LeftButton || !m_bClickable) return e->ignore();
    QPointer<SWindow> guard(this);
    // State, position and host are read before OnClick, which may destroy the window. The host is
    // told of the release even then, through its own guard.
    bool wasPushed = m_dwState & WndState_PushDown;
    bool inside = rect().contains(e->position().toPoint());
    QPoint hostPt;
    QPointer<SHostWnd> host = GetHostWnd();
    if (host) hostPt = host->MapFromControl(this, e->position().toPoint());
    // Dragging off before the release cancels the click. The push bit is still set while OnClick
    // runs, as in PerformClick.
    if (wasPushed && inside) OnClick();  // may close or destroy the window
    if (guard) ModifyState(0, WndState_PushDown);
    if (host) host->NotifyLButtonUp(hostPt);
    e->accept();
}

void SWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    RelayMouse(e->button() == Qt::LeftButton ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK, e);
    if (e->button() != Qt::LeftButton || !m_bClickable) return e->ignore();
    // Qt sends this event instead of a second press. Without the push bit the release that follows
    // would not count, and the second of two quick clicks would be lost.
    ModifyState(WndState_PushDown, 0);
    e->accept();
}

void SWindow::mouseMoveEvent(QMouseEvent* e) {
    // Taken here: a move passed on to the parents would relay their tooltips too.
    RelayMouse(WM_MOUSEMOVE, e);
    e->accept();
}

void SWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
}

}  // namespace soui
