#pragma once
// Bringing a window forward the way its window system wants it. A launcher
// gives a program a token for that: Wayland compositors raise a window only
// with an activation token (XDG_ACTIVATION_TOKEN), X11 window managers judge
// the request by the time in the startup id (DESKTOP_STARTUP_ID) and end the
// launcher's busy feedback when they see it removed.
#include <cstdint>
#include <string>
#include <string_view>

class QWindow;

namespace soui {

struct ActivationTokens {
    std::string xdg;  // XDG_ACTIVATION_TOKEN
    std::string x11;  // DESKTOP_STARTUP_ID
};

// The tokens this process was started with.
ActivationTokens TokensFromEnvironment();
// A token travels between processes: printable ASCII without spaces, quotes
// or backslashes, at most 512 bytes. Anything else is not a token.
bool IsActivationToken(std::string_view token);
// The time at the end of an X11 startup id ("..._TIME<ms>"); 0 when it has none.
uint32_t StartupIdTime(std::string_view startupId);
// Raises and activates `window` with the token of its window system (the
// other is ignored); without one, as the window system allows.
void ActivateWindow(QWindow* window, const ActivationTokens& tokens);

}  // namespace soui
