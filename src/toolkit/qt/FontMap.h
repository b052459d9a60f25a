#pragma once
// Font faces of the layouts mapped to installed ones: the Windows faces
// "微软雅黑" and "宋体" (and their English names) become an installed CJK face.
#include <QFont>
#include <QString>

#include "toolkit/core/FontDesc.h"

namespace soui {

// The installed family that stands in for `face` (the face itself when none is needed).
QString MapFontFace(const QString& face);
// A QFont for a description; sizes are pixels.
QFont MakeFont(const FontDesc& desc);
// Registers the substitutions with Qt, once per process.
void InstallFontSubstitutions();

}  // namespace soui
