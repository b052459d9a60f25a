/*
 * Reads a comma-separated font text into a copy of the base description, using the shared
 * attribute parsers for splitting, numbers and flags. Parts are applied from left to right, so the
 * later of two equal keys wins.
 */
#include "toolkit/core/FontDesc.h"

#include "toolkit/core/AttrParse.h"

namespace soui {

FontDesc ParseFontDesc(std::string_view text, const FontDesc& base) {
    FontDesc font = base;
    if (Trim(text).empty()) return font;
    for (const auto& part : SplitTrim(text, ',')) {
        size_t colon = part.find(':');
        // A part without a colon is skipped and the rest still applies.
        if (colon == std::string::npos) continue;
        std::string key = ToLower(Trim(std::string_view(part).substr(0, colon)));
        std::string_view value = Trim(std::string_view(part).substr(colon + 1));
        // A size must be above zero, so "size:0" keeps the base's size.
        int n = 0;
        if (key == "face") font.face = std::string(value);
        else if (key == "size") { if (ParseInt(value, n) && n > 0) font.size = n; }
        else if (key == "bold") font.bold = ParseBool(value);
        else if (key == "italic") font.italic = ParseBool(value);
        else if (key == "underline") font.underline = ParseBool(value);
        else if (key == "strike") font.strike = ParseBool(value);
    }
    return font;
}

}  // namespace soui
