// kzdnfbox: the patch box's window program.
#include <QApplication>

#include "app/CSingleInstance.h"
#include "app/RunApp.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/CReportSender.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    // The loop ends when the main window is destroyed, not when a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::SetAnsiCodePage(platform::Settings::Get().codepage);

    // Made before any thread that reports, so that it outlives them.
    CReportSender& reports = CReportSender::GetInstance();
    CSingleInstance instance;
    if (!instance.CheckSingleInstance()) return 0;
    int code = RunApp(instance);
    // The exit report and whatever waits with it get at most one report's time limit.
    reports.Shutdown();
    return code;
}
