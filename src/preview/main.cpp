// kzdnfbox-layout-preview: renders a layout of the resources to a PNG.
//
//   kzdnfbox-layout-preview [--qrc FILE.qrc] [--root DIR] LAYOUT OUT.png
//   kzdnfbox-layout-preview [--qrc FILE.qrc] --all OUTDIR
//   kzdnfbox-layout-preview [--qrc FILE.qrc] --list
// LAYOUT is "XML_MAINWND" or "LAYOUT:XML_MAINWND". Without --qrc or --root the
// resources compiled into the program are used.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdio>
#include <memory>

#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SHostWnd.h"
#include "toolkit/qt/SResProviderQt.h"
#include "toolkit/qt/WinMsg.h"
#include "preview/QrcFileProvider.h"

#ifdef KZ_HAVE_UI_RESOURCES
#include "ui/UiResources.h"
#endif

namespace {

// Gives back the exit code for a wrong command line, so that main can return it directly; 1 is
// kept for work that failed.
int Usage() {
    std::fprintf(stderr,
                 "usage: kzdnfbox-layout-preview [--qrc FILE.qrc] [--root DIR] LAYOUT OUT.png\n"
                 "       kzdnfbox-layout-preview [--qrc FILE.qrc] [--root DIR] --all OUTDIR\n"
                 "       kzdnfbox-layout-preview [--qrc FILE.qrc] [--root DIR] --list\n");
    return 2;
}

bool Render(const QString& layout, const QString& out) {
    std::string resId = layout.contains(QLatin1Char(':')) ? layout.toStdString() : "LAYOUT:" + layout.toStdString();
    soui::SHostWnd wnd(resId);
    if (!wnd.Create()) {
        std::fprintf(stderr, "cannot build %s\n", resId.c_str());
        return false;
    }
    // Sent by hand before the window is shown, so that its handlers have run when the picture is
    // taken.
    wnd.SendMessage(soui::WM_INITDIALOG);
    wnd.show();
    // One round of events lets the pending show and resize work finish before the grab.
    QApplication::processEvents();
    QImage image = wnd.grab().toImage();
    // The image holds its own pixels, so the window can go before the file is written.
    wnd.DestroyWindow();
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return false;
    }
    std::printf("%s -> %s (%dx%d)\n", resId.c_str(), qPrintable(out), image.width(), image.height());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, which picks the platform plugin then. A value
    // from the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QStringList args = qapp.arguments().mid(1);
    soui::SApplication app("SOUIHOST");
    soui::RegisterKzCustomWidgets(app);
    app.AttachNotifyCenter(soui::SNotifyCenter::getSingleton());

    QStringList layouts;
    bool ownResources = false;
    // Options are taken in pairs from the front and may be repeated; layout names add up over all
    // of them. The size test keeps args[1] valid: a lone "--qrc" leaves the loop and ends in the
    // usage text.
    while (args.size() >= 2 && (args[0] == "--qrc" || args[0] == "--root")) {
        if (args[0] == "--qrc") {
            auto mem = std::make_shared<soui::SResProviderMem>();
            if (!soui::LoadQrcFile(args[1], *mem, &layouts)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
                return 1;
            }
            app.AddResProvider(mem);
        } else {
            auto disk = std::make_shared<soui::SResProviderQt>(QStringList{args[1]});
            layouts += disk->Names("layout");
            app.AddResProvider(disk);
        }
        ownResources = true;
        args = args.mid(2);
    }
    // The compiled resources serve only when no option named a source; they are not a fallback for
    // names missing there.
    if (!ownResources) {
#ifdef KZ_HAVE_UI_RESOURCES
        kzui::InitUiResources();
#endif
        auto compiled = std::make_shared<soui::SResProviderQt>();
        layouts = compiled->Names("layout");
        app.AddResProvider(compiled);
    }
    // Comes after the providers have been added, since the definition is looked up in them.
    app.LoadUiDef("uidef:xml_init");

    if (args.size() == 1 && args[0] == "--list") {
        for (const QString& l : layouts) std::printf("%s\n", qPrintable(l.toUpper()));
        return 0;
    }
    if (args.size() == 2 && args[0] == "--all") {
        QDir().mkpath(args[1]);
        bool ok = true;
        // Render stands on the left of && so that it runs for each layout even after one has
        // failed; the other way round, the first failure would skip the rest. XML_MAINWND goes to
        // xml_mainwnd.png.
        for (const QString& l : layouts) ok = Render(l, QDir(args[1]).filePath(l.toLower() + ".png")) && ok;
        return ok ? 0 : 1;
    }
    // Also catches "--all" without a folder, which leaves one argument.
    if (args.size() != 2) return Usage();
    return Render(args[0], args[1]) ? 0 : 1;
}
