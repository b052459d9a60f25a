/*
 * Hands a launcher's token to the window system and then raises the window. TokensFromEnvironment
 * keeps only values that pass IsActivationToken, and ActivateWindow picks the one that fits the
 * running platform. On Wayland the token travels through the environment; on X11 client messages
 * go to the root window, first the activation request and then the end of the launcher's feedback.
 * With no fitting token, only Qt's own raise and activation request remain.
 */
#include "toolkit/qt/WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace soui {

namespace {

constexpr size_t kLongestToken = 512;

bool IsWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }
bool IsX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 0 makes the server create an atom that doesn't exist yet. The call waits for the reply,
    // which is the caller's to free; a failed request gives null, which free accepts.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t RootOf(xcb_connection_t* c) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// _NET_ACTIVE_WINDOW from an application (source 1) at the launcher's time.
void RequestActiveWindow(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, uint32_t time) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1;
    event.data.data32[1] = time;
    // Window managers listen on the root window with these two masks, so the request reaches them
    // and not the window named in the event.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// The startup notification "remove" message, in pieces of 20 bytes with its
// terminating zero: the launcher stops its busy feedback.
void EndStartupFeedback(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const std::string& id) {
    const std::string message = "remove: ID=" + id;
    const xcb_atom_t begin = Atom(c, "_NET_STARTUP_INFO_BEGIN"), more = Atom(c, "_NET_STARTUP_INFO");
    // The <= and the + 1 below count the terminating zero. The id abc_TIME5 makes a message of 20
    // characters: the first piece carries all 20, and a second one, at 20, has n = 1 and carries
    // the zero alone.
    for (size_t at = 0; at <= message.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        const size_t n = std::min<size_t>(20, message.size() + 1 - at);
        std::memcpy(event.data.data8, message.c_str() + at, n);
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

void ActivateOnX11(QWindow* window, const std::string& startupId) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const xcb_window_t root = RootOf(c), id = static_cast<xcb_window_t>(window->winId());
    RequestActiveWindow(c, root, id, StartupIdTime(startupId));
    EndStartupFeedback(c, root, id, startupId);
    // xcb queues its requests, and nothing after the last event waits for an answer, so the flush
    // is what sends them.
    xcb_flush(c);
}

}  // namespace

ActivationTokens TokensFromEnvironment() {
    ActivationTokens tokens;
    if (const char* xdg = std::getenv("XDG_ACTIVATION_TOKEN"); xdg && IsActivationToken(xdg)) tokens.xdg = xdg;
    if (const char* x11 = std::getenv("DESKTOP_STARTUP_ID"); x11 && IsActivationToken(x11)) tokens.x11 = x11;
    return tokens;
}

bool IsActivationToken(std::string_view token) {
    if (token.empty() || token.size() > kLongestToken) return false;
    // Bytes above 127 fail either way: as negative numbers where char is signed, as values above
    // '~' where it is not.
    for (char ch : token)
        if (ch <= ' ' || ch > '~' || ch == '"' || ch == '\'' || ch == '\\') return false;
    return true;
}

uint32_t StartupIdTime(std::string_view startupId) {
    const size_t at = startupId.rfind("_TIME");
    if (at == std::string_view::npos) return 0;
    std::string_view digits = startupId.substr(at + 5);
    // Ten digits are enough for a 32-bit value and can't overflow the 64-bit sum; 4294967296
    // passes here and becomes 0 at the end. An id ending in _TIME1234 gives 1234, one ending in
    // _TIME12x gives 0.
    if (digits.empty() || digits.size() > 10) return 0;
    uint64_t time = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return 0;
        time = time * 10 + uint64_t(ch - '0');
    }
    return time > UINT32_MAX ? 0 : uint32_t(time);
}

void ActivateWindow(QWindow* window, const ActivationTokens& tokens) {
    if (!window) return;
    if (IsWayland() && !tokens.xdg.empty()) {
        // The wayland plugin hands this variable to the compositor with its next
        // activation request, and then clears it.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(tokens.xdg));
    } else if (IsX11() && !tokens.x11.empty()) {
        ActivateOnX11(window, tokens.x11);
    }
    window->raise();
    window->requestActivate();
}

}  // namespace soui
