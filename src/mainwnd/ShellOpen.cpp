/*
 * Hands an address or a folder to the opener that was set, or else to the desktop. xdg-open runs
 * as a separate process and the call returns at once, so its failure arrives later through the
 * process's signals and ends in a message dialog. Where xdg-open is not installed, Qt's own
 * desktop service is tried.
 */
#include "mainwnd/ShellOpen.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include "platform/DebugOutput.h"
#include "ui/CMessageDlg.h"

namespace {

// A local static is built on first use, so the opener can be set from any file's start-up code.
// The reference lets SetShellOpener assign to it.
ShellOpener& Opener() {
    static ShellOpener opener;
    return opener;
}

// Tells the player where to go by hand when the desktop has no program for it.
void ShowCannotOpen(ShellTarget kind, const QString& target) {
    platform::OutputDebugStringA("shell open failed: " + target.toStdString());
    QString text = kind == ShellTarget::Folder ? QStringLiteral("没有可以打开文件夹的程序，文件夹在：\n") + target
                                               : QStringLiteral("没有可以打开网页的程序，请在浏览器中打开：\n") + target;
    CMessageDlg dlg(text, CMessageDlg::kModeCannotOpen);
    dlg.DoModal(QApplication::activeWindow());
}

void ShowCannotOpenLater(ShellTarget kind, const QString& target) {
    // Not inside the process's signal: the dialog runs a loop of its own.
    QTimer::singleShot(0, qApp, [kind, target] { ShowCannotOpen(kind, target); });
}

// xdg-open ends with 1 to 4 when it finds no program or the program fails.
void OpenWithDesktop(ShellTarget kind, const QString& target) {
    // A folder name may hold '#' or '?', which would be taken as address syntax if the path were
    // parsed as a URL.
    QUrl url = kind == ShellTarget::Folder ? QUrl::fromLocalFile(target) : QUrl(target);
    QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url)) ShowCannotOpenLater(kind, target);
        return;
    }
    auto* process = new QProcess(qApp);
    // Nothing here reads the output, which QProcess would otherwise collect in memory.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, kind, target](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code >= 1 && code <= 4) ShowCannotOpenLater(kind, target);
    });
    // A process that failed to start never emits finished, so it is freed here. A crash is
    // followed by finished, which frees it there; handling it here too would do the work twice.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, kind, target](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        process->deleteLater();
        ShowCannotOpenLater(kind, target);
    });
    // The address is an argument of its own and passes through no shell, so spaces and '&' need no
    // quoting.
    process->start(opener, {url.toString()});
}

void Open(ShellTarget kind, const QString& target) {
    if (Opener()) Opener()(kind, target);
    else OpenWithDesktop(kind, target);
}

}  // namespace

void SetShellOpener(ShellOpener opener) { Opener() = std::move(opener); }

void ShellOpenUrl(const std::string& url) {
    if (url.empty()) {
        platform::OutputDebugStringA("shell open: no address is set");
        return;
    }
    Open(ShellTarget::Url, QString::fromStdString(url));
}

void ShellOpenFolder(const std::u16string& folder) {
    if (folder.empty()) return;
    Open(ShellTarget::Folder, QString::fromStdU16String(folder));
}
