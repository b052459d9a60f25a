/*
 * Creates the QApplication and the toolkit application on the first call to Get() and keeps the
 * pair for the rest of the process. A global gtest environment makes that call before the first
 * test runs, and App() hands out the same pair afterwards. The helpers work on windows and
 * controls the tests have built on top of it.
 */
#include "ToolkitQtEnv.h"

#include <gtest/gtest.h>

#include "toolkit/core/SNotifyCenter.h"
#include "toolkit/qt/KzCustomWidgets.h"
#include "toolkit/qt/SResProviderQt.h"

namespace kztest {

namespace {

// QApplication keeps references to argc and argv, so they must live as long as it does.
int g_argc = 1;
char g_arg0[] = "toolkit_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

struct Holder {
    QApplication* qapp = nullptr;
    soui::SApplication* app = nullptr;
};

Holder& Get() {
    static Holder holder;
    if (!holder.qapp) {
        // Qt picks its platform plugin while QApplication is constructed, so this has to come
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        holder.qapp = new QApplication(g_argc, g_argv);
        holder.app = new soui::SApplication("SOUIHOST");
        soui::RegisterKzCustomWidgets(*holder.app);
        holder.app->AddResProvider(std::make_shared<soui::SResProviderQt>(), "uidef:xml_init");
        holder.app->AttachNotifyCenter(soui::SNotifyCenter::getSingleton());
    }
    return holder;
}

class Env : public ::testing::Environment {
public:
    void SetUp() override { Get(); }
};

[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new Env);

}  // namespace

soui::SApplication& App() { return *Get().app; }

bool ShowAndWait(soui::SHostWnd& wnd) {
    wnd.show();
    return QTest::qWaitForWindowExposed(&wnd);
}

void ClickControl(QWidget* control, QPoint at) {
    if (!control) return;
    // A negative x, as in the default argument, selects the control's centre.
    if (at.x() < 0) at = control->rect().center();
    QTest::mouseMove(control, at);
    QTest::mousePress(control, Qt::LeftButton, {}, at);
    QTest::mouseRelease(control, Qt::LeftButton, {}, at);
}

}  // namespace kztest
