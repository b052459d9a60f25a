/*
 * Order matters in RegisterUiResources: the compiled-in resources are made reachable first, then
 * the provider over them is added, and only then are the global definitions loaded.
 */
#include "ui/UiResourceRegistration.h"

#include <memory>

#include "toolkit/qt/SApplication.h"
#include "toolkit/qt/SResProviderQt.h"
#include "ui/KzNamedIds.h"
#include "ui/UiResources.h"

namespace kzui {

bool RegisterUiResources(soui::SApplication& app) {
    InitUiResources();
    app.AddResProvider(std::make_shared<soui::SResProviderQt>(QStringList{QString(kUiResourceRoot)}));
    return app.LoadUiDef("uidef:xml_init");
}

void RegisterNamedIds(soui::SApplication& app) { app.InitXmlNamedID(NamedIdTable(), NamedIdCount()); }

}  // namespace kzui
