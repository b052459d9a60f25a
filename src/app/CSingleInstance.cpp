/*
 * Decides by an exclusive lock on a file which process goes on running, and sends a "show" line
 * from a later process to the first over a local socket. CheckSingleInstance must come first: it
 * leaves the lock descriptor in m_lockFd, and PublishMainWindow listens only if that is set.
 * Requests are then answered from the Qt event loop through OnConnection and OnRequest.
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

// The newline is part of the request: the receiver waits for a whole line and compares it with
// this text.
constexpr char kShowRequest[] = "show\n";
// Connecting, sending and disconnecting may each wait this long, so a second start can take about
// three seconds to end.
constexpr int kSocketWaitMs = 1000;

// A folder only this user may use: ours and not open to others.
bool IsPrivateFolder(const fs::path& dir) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Mode 0700 passes; 0750 leaves 050 after the mask and fails.
    return st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

CSingleInstance::CSingleInstance(fs::path dir) : m_dir(dir.empty() ? DefaultDir() : std::move(dir)) {}

CSingleInstance::~CSingleInstance() {
    // The listener closes while the lock is still held, so this cannot disturb the socket of the
    // process that takes the lock next.
    if (m_server) m_server->close();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

fs::path CSingleInstance::DefaultDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    // The user id keeps users apart in a shared temp folder. The result of mkdir is not needed:
    // the folder may exist already, and CheckSingleInstance tests it before use.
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
    // O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise hold
    // the lock after this process ends. O_NOFOLLOW refuses a link in place of the lock file.
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        platform::OutputDebugStringA("single instance: cannot open " + lockPath.string() + "; not enforced");
        return true;
    }
    // Does not wait. The kernel drops the lock when its holder dies, so a lock file left behind
    // does not block the next start.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(m_lockFd);
    m_lockFd = -1;
    // The answer is not looked at, because this process ends whether or not the first could be
    // reached.
    AskFirstToShow(SocketPath());
    return false;
}

// Uses the blocking waitFor calls, so it works without a running event loop.
bool CSingleInstance::AskFirstToShow(const fs::path& socketPath) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath.string()));
    if (!socket.waitForConnected(kSocketWaitMs)) return false;
    socket.write(kShowRequest);
    bool sent = socket.waitForBytesWritten(kSocketWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kSocketWaitMs);
    return sent;
}

bool CSingleInstance::PublishMainWindow(soui::SHostWnd* wnd) {
    m_pWnd = wnd;
    // Without the lock the socket may belong to another process, so it must not be removed or
    // replaced.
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
    // One signal can stand for several waiting connections, so all of them are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { OnRequest(socket); });
        // Bytes that came before readyRead was connected raise no new signal for this handler, so
        // they are read now.
        if (socket->bytesAvailable() > 0) OnRequest(socket);
    }
}

void CSingleInstance::OnRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        // Takes at most 64 bytes, so a longer line comes out in pieces.
        QByteArray line = socket->readLine(64);
        // The QPointer turns null when the window is destroyed, so a late request is ignored.
        if (line == kShowRequest && m_pWnd && m_pWnd->IsWindow()) {
            // Restored too: a player who starts the program again wants to see it.
            m_pWnd->BringToFront();
        }
    }
    // Anything longer than a request is not one; drop the peer.
    if (socket->bytesAvailable() > 64) socket->abort();
}
