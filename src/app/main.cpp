// kzdnfbox: the patch box's window program.
#include <QApplication>

#include "app/CSingleInstance.h"
#include "app/RunApp.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // The loop ends when the main window is destroyed, not when a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::SetAnsiCodePage(platform::Settings::Get().codepage);

    CSingleInstance instance;
    if (!instance.CheckSingleInstance()) return 0;
    return RunApp(instance);
}
