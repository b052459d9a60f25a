/*
 * Decides by a file lock which process is the first, and carries a later one's show request to it
 * over a local socket. The first keeps the lock descriptor from CheckSingleInstance() and calls
 * PublishMainWindow() when its window exists; from then on requests arrive through the Qt event
 * loop and end in BringToFront(). A later process fails to get the lock, tries to send one line
 * and leaves. Without a held lock nothing is published.
 */
#include "app/CSingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DebugOutput.h"
#include "toolkit/qt/SHostWnd.h"

namespace fs = std::filesystem;

namespace {

constexpr char kShowRequest[] = "show";
// Applies to each wait on its own: connecting, writing and disconnecting can together take about
// three seconds.
constexpr int kSocketWaitMs = 1000;
// "show", then the launcher's tokens of the second start: " xdg=T" and " x11=T".
constexpr qint64 kLongestRequest = 1200;

// A folder only this user may use: ours and not open to others.
bool IsPrivateFolder(const fs::path& dir) {
    // lstat does not follow links, so a link to a folder is refused. Mode 0700 passes; 0755 fails,
    // as 0755 & 077 is 055.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

CSingleInstance::CSingleInstance(fs::path dir) : m_dir(dir.empty() ? DefaultDir() : std::move(dir)) {}

CSingleInstance::~CSingleInstance() {
    // The server closes while the lock is still held. Once the lock is free another start may
    // publish on the same path, and a late close could remove its socket.
    if (m_server) m_server->close();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

fs::path CSingleInstance::DefaultDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    // The folder may exist already; CheckSingleInstance() tests its owner and mode before using
    // it.
    fs::path dir = fs::path(QDir::tempPath().toStdString()) / ("kzdnfbox-" + std::to_string(::getuid()));
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

fs::path CSingleInstance::SocketPath() const { return m_dir / (std::string(kBlockName) + ".sock"); }

bool CSingleInstance::CheckSingleInstance() {
    if (!IsPrivateFolder(m_dir)) {
        platform::OutputDebugStringA("single instance: " + m_dir.string() + " is not a private folder; not enforced");
        return true;
    }
    const fs::path lockPath = m_dir / (std::string(kBlockName) + ".lock");
    // A child program that inherited the descriptor could keep the lock after this process ends;
    // O_CLOEXEC prevents that. O_NOFOLLOW refuses a link in place of the lock file.
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        platform::OutputDebugStringA("single instance: cannot open " + lockPath.string() + "; not enforced");
        return true;
    }
    // The kernel drops the lock when its holder ends, so a crash leaves no stale lock behind.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(m_lockFd);
    m_lockFd = -1;
    AskFirstToShow(SocketPath(), soui::TokensFromEnvironment());
    return false;
}

std::string CSingleInstance::ShowRequest(const soui::ActivationTokens& tokens) {
    std::string line = kShowRequest;
    if (soui::IsActivationToken(tokens.xdg)) line += " xdg=" + tokens.xdg;
    if (soui::IsActivationToken(tokens.x11)) line += " x11=" + tokens.x11;
    return line + "\n";
}

std::optional<soui::ActivationTokens> CSingleInstance::ParseShowRequest(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.substr(0, 4) != kShowRequest) return std::nullopt;
    line.remove_prefix(4);
    soui::ActivationTokens tokens;
    // Each round eats one space and one field: " xdg=A x11=B" leaves " x11=B", then nothing.
    // "showing" is refused, as no space follows "show".
    while (!line.empty()) {
        if (line.front() != ' ') return std::nullopt;
        line.remove_prefix(1);
        const std::string_view field = line.substr(0, line.find(' '));
        line.remove_prefix(field.size());
        // The min keeps substr from throwing on a field shorter than four characters; its value is
        // then empty.
        const std::string_view value = field.substr(std::min<size_t>(4, field.size()));
        // A field that is not a token is dropped; the window still comes.
        if (!soui::IsActivationToken(value)) continue;
        if (field.substr(0, 4) == "xdg=") tokens.xdg = value;
        else if (field.substr(0, 4) == "x11=") tokens.x11 = value;
    }
    return tokens;
}

bool CSingleInstance::AskFirstToShow(const fs::path& socketPath, const soui::ActivationTokens& tokens) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath.string()));
    if (!socket.waitForConnected(kSocketWaitMs)) return false;
    socket.write(QByteArray::fromStdString(ShowRequest(tokens)));
    // Success means the line was written, not that a window came up.
    bool sent = socket.waitForBytesWritten(kSocketWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kSocketWaitMs);
    return sent;
}

bool CSingleInstance::PublishMainWindow(soui::SHostWnd* wnd) {
    m_pWnd = wnd;
    if (m_lockFd < 0) return false;
    if (!m_server) {
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnConnection(); });
    }
    const QString path = QString::fromStdString(SocketPath().string());
    // A socket left by an instance that died is ours to replace: we hold the lock.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        platform::OutputDebugStringA("single instance: cannot listen on " + SocketPath().string());
        return false;
    }
    return true;
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Deletion is deferred because abort() in OnRequest() can raise this signal while that
        // method is still running on the socket.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { OnRequest(socket); });
        // Bytes that came before the handler was connected may raise no further signal.
        if (socket->bytesAvailable() > 0) OnRequest(socket);
    }
}

void CSingleInstance::OnRequest(QLocalSocket* socket) {
    // An unfinished line stays buffered until a later readyRead completes it.
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kLongestRequest);
        auto tokens = ParseShowRequest(std::string_view(line.constData(), size_t(line.size())));
        // The QPointer turns null when the window object is destroyed; the request is then read
        // and dropped.
        if (tokens && m_pWnd && m_pWnd->IsWindow()) {
            // Restored too: a player who starts the program again wants to see it.
            m_pWnd->BringToFront(*tokens);
        }
    }
    // Anything longer than a request is not one; drop the peer.
    if (socket->bytesAvailable() > kLongestRequest) socket->abort();
}
