#include "app/RunApp.h"

#include <QApplication>
#include <QTimer>

#include "app/CSingleInstance.h"
#include "cache/CAnswerCache.h"
#include "mainwnd/CMainDlg.h"
#include "mainwnd/CStartUpCatalogue.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramDir.h"
#include "report/ReportEvents.h"
#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/WinMsg.h"
#include "ui/UiResourceRegistration.h"

namespace {

int RunMainWindow(soui::SApplication& app, CSingleInstance& instance, CStartUpCatalogue started) {
    ReportAppStart();
    CMainDlg::Folders folders;
    folders.stateDir = platform::StateHome() / "kzdnfbox";
    CMainDlg mainDlg(folders, std::move(started));
    if (!mainDlg.Create(QApplication::activeWindow())) {
        platform::OutputDebugStringA("the main window cannot be created");
        return 0;
    }
    mainDlg.SendMessage(soui::WM_INITDIALOG);
    mainDlg.CenterWindow();
    mainDlg.ShowWindow(soui::SW_SHOWNORMAL);
    instance.PublishMainWindow(&mainDlg);
    // The notices come once the window is up, in the loop, so that they show over it.
    QTimer::singleShot(0, &mainDlg, [&mainDlg, folders] { mainDlg.ShowStartNotices(folders.stateDir); });
    int code = app.Run(&mainDlg);
    if (mainDlg.IsWindow()) mainDlg.DestroyWindow();
    return code;
}

}  // namespace

int RunApp(CSingleInstance& instance) {
    // The game list is asked for while the toolkit loads its resources, and the
    // last visit's answers are read from the answer cache meanwhile.
    CStartUpCatalogue started = CStartUpCatalogue::Begin(&CAnswerCache::Program());
    soui::SApplication app("SOUIHOST");
    soui::RegisterWkeWebkit(app);
    soui::RegisterVScrollbarSkin(app);
    soui::SNotifyCenter& center = soui::SNotifyCenter::getSingleton();
    app.AttachNotifyCenter(center);
    kzui::RegisterNamedIds(app);
    if (!kzui::RegisterUiResources(app)) {
        platform::OutputDebugStringA("==initialize SOUI fail==");
        app.DetachNotifyCenter();
        return 0;
    }
    soui::RegisterImageMask(app);
    soui::RegisterRadio2(app);
    app.SetToolTipFactory(soui::ToolTipFactory());

    int code = RunMainWindow(app, instance, std::move(started));

    // The main window is gone; the notify center goes before the application.
    center.Clear();
    app.DetachNotifyCenter();
    return code;
}
