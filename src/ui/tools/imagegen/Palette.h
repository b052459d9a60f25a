#pragma once
// The colours of the program's look, shared by every drawn image.
#include <QColor>

namespace imagegen {

inline const QColor kWindowBg{0x23, 0x23, 0x24};
inline const QColor kPanelBg{0x0F, 0x0F, 0x0F};
inline const QColor kTileBg{0x36, 0x38, 0x38};
inline const QColor kAccent{0xF8, 0xA8, 0x0D};
inline const QColor kAccentLight{0xFF, 0xBE, 0x3A};
inline const QColor kAccentDark{0xC8, 0x84, 0x00};
inline const QColor kLink{0x0D, 0xA1, 0xEC};
inline const QColor kTextDim{0x7C, 0x7E, 0x80};
inline const QColor kTextLight{0xDA, 0xDE, 0xE0};
inline const QColor kGlyph{0x9A, 0x9C, 0xA0};
inline const QColor kRaised{0x3A, 0x3B, 0x3E};
inline const QColor kRaisedLight{0x4A, 0x4B, 0x4F};
inline const QColor kDisabled{0x3E, 0x3F, 0x42};
inline const QColor kDanger{0xE5, 0x48, 0x4D};
inline const QColor kDangerDark{0xB8, 0x38, 0x3C};

// Frames of an image list, in the order the toolkit draws them.
enum class ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

}  // namespace imagegen
