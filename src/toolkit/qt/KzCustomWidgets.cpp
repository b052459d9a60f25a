/*
 * Binds class names to factory lambdas in the application, so that layouts can create these
 * widgets and skins by name.
 */
#include "toolkit/qt/KzCustomWidgets.h"

#include "toolkit/qt/CKzRadioBox.h"
#include "toolkit/qt/SImageMaskWnd.h"
#include "toolkit/qt/SSkinVScrollbar.h"
#include "toolkit/qt/STipCtrl2.h"
#include "toolkit/qt/SWkeLoader.h"
#include "toolkit/qt/SWkeWebkit.h"

namespace soui {

bool RegisterWkeWebkit(SApplication& app) {
    // Init comes first, so the name stays unregistered when the library cannot be loaded.
    if (!SWkeLoader::Instance().Init()) return false;
    return app.RegisterWindowClass("wkeWebkit", [] { return new SWkeWebkit(); });
}

bool RegisterVScrollbarSkin(SApplication& app) {
    return app.RegisterSkinClass("vscrollbar", [] { return std::make_shared<SSkinVScrollbar>(); });
}

bool RegisterImageMask(SApplication& app) {
    return app.RegisterWindowClass("imageMask", [] { return new SImageMaskWnd(); });
}

bool RegisterRadio2(SApplication& app) {
    return app.RegisterWindowClass("radio2", [] { return new CKzRadioBox(); });
}

IToolTipFactory* ToolTipFactory() {
    // Built on the first call and alive until the process ends; callers get a borrowed pointer and
    // must not delete it.
    static SToolTipFactory factory;
    return &factory;
}

void RegisterKzCustomWidgets(SApplication& app) {
    // The result is ignored, so a failed web view does not stop the registrations below.
    RegisterWkeWebkit(app);
    RegisterVScrollbarSkin(app);
    RegisterImageMask(app);
    RegisterRadio2(app);
    app.SetToolTipFactory(ToolTipFactory());
}

}  // namespace soui
