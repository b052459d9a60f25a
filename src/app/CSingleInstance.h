#pragma once
// One running program per user session. The block "KZDNFBox" lives in the
// session's runtime folder ($XDG_RUNTIME_DIR): a lock file that the first
// instance holds for its whole life, and a local socket on which it takes
// "show" requests once its main window is up. A second start asks the first
// to show its main window, handing over the activation tokens its launcher
// gave it (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID) so that the window system
// lets the first window come forward, and ends; while the first is still
// starting (no socket yet) the second ends without any visible effect.
#include <QPointer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/qt/WindowActivation.h"

class QLocalServer;
class QLocalSocket;

namespace soui {
class SHostWnd;
}

class CSingleInstance {
public:
    static constexpr const char* kBlockName = "KZDNFBox";

    // `dir`: the folder of the block; empty = the session's runtime folder.
    explicit CSingleInstance(std::filesystem::path dir = {});
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this process is the first (it now holds the block). False when
    // another instance holds it; that one has been asked to show its window.
    // When the block cannot be made at all (no usable folder), the program
    // runs: true.
    bool CheckSingleInstance();
    // Starts answering show requests with `wnd` (shown, brought to the front).
    bool PublishMainWindow(soui::SHostWnd* wnd);

    // $XDG_RUNTIME_DIR; else a private folder under the temp folder.
    static std::filesystem::path DefaultDir();
    std::filesystem::path SocketPath() const;

    // The request line: "show", then " xdg=TOKEN" and " x11=ID" for the tokens
    // that are tokens (IsActivationToken), then a line feed.
    static std::string ShowRequest(const soui::ActivationTokens& tokens);
    // The tokens of a request line; nullopt when it is no show request. A
    // field that is no token is left out.
    static std::optional<soui::ActivationTokens> ParseShowRequest(std::string_view line);
    static bool AskFirstToShow(const std::filesystem::path& socketPath, const soui::ActivationTokens& tokens);

private:
    void OnConnection();
    void OnRequest(QLocalSocket* socket);

    std::filesystem::path m_dir;
    int m_lockFd = -1;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<soui::SHostWnd> m_pWnd;
};
