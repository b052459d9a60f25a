#pragma once
// Image lists of buttons: one frame per state, side by side.
#include <QImage>

namespace imagegen {

enum class CaptionGlyph { Close, Maximize, Restore, Minimize };

QImage CaptionButton(CaptionGlyph glyph);   // 112 x 28, 4 states
QImage MessageCloseButton();                // 200 x 30, 4 states, for a light window
QImage WideButton();                        // 1172 x 56, 4 states
QImage ComboDropButton();                   // 102 x 42, 3 states
QImage SearchButton();                      // 64 x 16, 4 states
QImage TagButton();                         // 336 x 28, 4 states
QImage PageButton();                        // 80 x 20, 4 states
QImage SwitchButton(bool selected);         // 102 x 16, 3 states
QImage MenuArrow();                         // 40 x 20, 2 states
QImage StateDots();                         // 30 x 10, 3 states

}  // namespace imagegen
