// kzdnfbox-screenshot: the main window over the stand-in service's demo
// catalogue, drawn offscreen to a PNG: the screenshot of the software centre.
//
//   kzdnfbox-screenshot OUT.png
// The service runs on a free loopback port for the time it takes; the window's
// folders, registry and answer cache live in a temporary folder.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "mainwnd/CMainDlg.h"
#include "platform/Settings.h"
#include "service/testing/RunningService.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/UiResourceRegistration.h"

namespace {

void RunEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool WaitUntilShown(const CMainDlg& dlg, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (dlg.IsWaitingForCatalogue() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !dlg.IsWaitingForCatalogue();
}

int Shoot(const QString& out, const QString& folder) {
    service::testing::RunningService service;
    if (!service.Start()) {
        std::fprintf(stderr, "kzdnfbox-screenshot: the stand-in service does not start: %s\n", service.error().c_str());
        return 1;
    }
    platform::Settings settings = service.Settings();
    settings.reports = "false";
    settings.registry_file = (folder + "/registry.reg").toStdString();
    settings.wineprefix = (folder + "/prefix").toStdString();
    platform::Settings::Set(settings);

    soui::SApplication app("SOUIHOST");
    soui::RegisterVScrollbarSkin(app);
    app.AttachNotifyCenter(soui::SNotifyCenter::getSingleton());
    kzui::RegisterNamedIds(app);
    if (!kzui::RegisterUiResources(app)) return 1;
    soui::RegisterImageMask(app);
    soui::RegisterRadio2(app);
    app.SetToolTipFactory(soui::ToolTipFactory());

    int code = 1;
    {
        CMainDlg dlg(CMainDlg::Folders{(folder + "/program").toStdString(), (folder + "/data").toStdString()});
        if (dlg.Create()) {
            dlg.SendMessage(soui::WM_INITDIALOG);
            dlg.ShowWindow(soui::SW_SHOWNORMAL);
            // The page first, then a moment for its icons, which come from the worker.
            const bool shown = WaitUntilShown(dlg, 30000);
            RunEventsFor(2000);
            QImage image = dlg.grab().toImage();
            if (!shown) std::fprintf(stderr, "kzdnfbox-screenshot: the catalogue did not arrive\n");
            else if (!image.save(out, "PNG")) std::fprintf(stderr, "kzdnfbox-screenshot: cannot write %s\n", qPrintable(out));
            else code = 0;
            dlg.DestroyWindow();
        }
    }
    soui::SNotifyCenter::getSingleton().Clear();
    app.DetachNotifyCenter();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    // The window's own folders (state, cache, log) stay in the temporary folder.
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, (folder.path() + "/home").toLocal8Bit());
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kzdnfbox-screenshot OUT.png\n");
        return 2;
    }
    return Shoot(QString::fromLocal8Bit(argv[1]), folder.path());
}
