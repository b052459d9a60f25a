#include "mainwnd/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/DebugOutput.h"

namespace {

ShellOpener& Opener() {
    static ShellOpener opener;
    return opener;
}

void OpenWithDesktop(ShellTarget kind, const QString& target) {
    QUrl url = kind == ShellTarget::Folder ? QUrl::fromLocalFile(target) : QUrl(target);
    if (!QDesktopServices::openUrl(url))
        platform::OutputDebugStringA("shell open failed: " + url.toString().toStdString());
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
