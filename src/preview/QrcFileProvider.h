#pragma once
// Resources read straight from a .qrc file's sources on disk, so that a layout
// can be looked at without rebuilding: every <file> under the prefix "/kzres"
// whose alias (or path) is "TYPE/NAME.ext" becomes the resource "TYPE:NAME".
#include <QString>

#include "toolkit/core/IResProvider.h"

namespace soui {

// False when the file cannot be read or parsed; the provider is then empty.
bool LoadQrcFile(const QString& qrcPath, SResProviderMem& into, QStringList* layoutNames = nullptr);

}  // namespace soui
