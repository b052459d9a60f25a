#pragma once
// The texts a tile and a selection row show for one tool: name (also the
// tooltip), use count, score and size.
#include <QString>

#include "catalogue/ToolInfo.h"

namespace soui {
class SWindow;
}

// "113次", "9.9分", "31.9M": counts whole, score and size with one decimal.
QString FormatToolCount(int32_t count);
QString FormatToolScore(double score);
QString FormatToolSize(double sizeMb);
// The tool's name (ANSI code page) as UI text.
QString ToolDisplayName(const ToolInfo& tool);

// Fills "text_modname", "text_count", "text_score" and "text_size" found in
// `item` (a missing one is skipped) and sets the name as the tooltip of `tipOwner`.
void FillToolTexts(soui::SWindow& item, soui::SWindow& tipOwner, const ToolInfo& tool);
// What a screen reader says for the item of a tile or a row: the tool's name,
// and its score, use count and size ("9.9分，113次，31.9M").
void SetToolAccessibleTexts(soui::SWindow& item, const ToolInfo& tool);
