#pragma once
// Registration of the program's own widgets with the toolkit, one call each
// so that start-up can keep its order: the web view (only when the library
// loads), the "vscrollbar" skin, "imageMask", "radio2", then the tooltip
// factory. None replaces a class that is already registered.
#include "toolkit/qt/SApplication.h"

namespace soui {

// Loads the web-view library; on success registers "wkeWebkit". Returns whether it did.
bool RegisterWkeWebkit(SApplication& app);
bool RegisterVScrollbarSkin(SApplication& app);
bool RegisterImageMask(SApplication& app);
bool RegisterRadio2(SApplication& app);
// The process-wide SToolTipFactory.
IToolTipFactory* ToolTipFactory();
// All of the above in start-up order (tests and tools).
void RegisterKzCustomWidgets(SApplication& app);

}  // namespace soui
