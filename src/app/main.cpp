// kzdnfbox: the patch box's window program.
#include <csignal>
#include <QApplication>
#include <cstdio>

#include "app/AppOptions.h"
#include "app/CSingleInstance.h"
#include "app/RunApp.h"
#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "report/CReportSender.h"

int main(int argc, char** argv) {
    // Before any Qt object: these need no display.
    const AppOptions options = ParseAppOptions(argc, argv);
    if (options.version) {
        std::printf("kzdnfbox %s\n", ProgramVersion());
        return 0;
    }
    if (options.help) {
        std::fputs(AppUsageText().c_str(), stdout);
        return 0;
    }
    if (options.verbose) platform::SetDebugEcho(true);
    QApplication qtApp(argc, argv);
    // The loop ends when the main window is destroyed, not when a dialog closes.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::SetAnsiCodePage(platform::Settings::Get().codepage);

    // Made before any thread that reports, so that it outlives them.
    // What this run cannot send waits on disk for the next.
    // A peer that closes a kept connection must fail that transfer, not end the
    // program: the TLS layer writes with plain send(), which raises SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    CReportSender::UseProgramSpool();
    CReportSender& reports = CReportSender::GetInstance();
    CSingleInstance instance;
    if (!instance.CheckSingleInstance()) return 0;
    int code = RunApp(instance);
    // The exit report and whatever waits with it get a moment; the rest waits in the spool.
    reports.Shutdown();
    return code;
}
