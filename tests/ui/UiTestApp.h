#pragma once
// One Qt application and one toolkit application for a test program, with the
// program's resources and named ids registered; plus an opt-in screenshot:
// with KZ_UI_SHOT_DIR set, windows are saved there as PNG for a person to look at.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>

#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SHostWnd.h"
#include "ui/UiResourceRegistration.h"

namespace uitest {

inline soui::SApplication& EnsureUiApp() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* qapp = new QApplication(argc, argv);
    static soui::SApplication* app = [] {
        auto* a = new soui::SApplication("SOUIHOST");
        kzui::RegisterNamedIds(*a);
        kzui::RegisterUiResources(*a);
        soui::RegisterKzCustomWidgets(*a);
        return a;
    }();
    (void)qapp;
    return *app;
}

inline void SaveShot(QWidget* window, const QString& name) {
    const QByteArray dir = qgetenv("KZ_UI_SHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Clicks a named control of a host window; false when it is not there.
inline bool ClickNamed(soui::SHostWnd& host, const std::string& name) {
    soui::SWindow* w = host.FindChildByName(name);
    if (!w || !w->isVisible())
        return false;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    return true;
}

}  // namespace uitest
