#include "ui/UiResources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must stand outside any namespace.
static void InitKzdnfboxResources() { Q_INIT_RESOURCE(kzdnfbox); }

namespace kzui {

void InitUiResources() {
    static const bool done = (InitKzdnfboxResources(), true);
    (void)done;
}

}  // namespace kzui
