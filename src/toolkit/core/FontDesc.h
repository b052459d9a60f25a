#pragma once
// Font descriptions of layouts: "face:微软雅黑,size:12,bold:1,italic:1,
// underline:1,strike:1". Every key is optional and changes only what it names,
// starting from a base (the default font of the UI definition).
#include <string>
#include <string_view>

namespace soui {

struct FontDesc {
    std::string face;  // UTF-8
    int size = 12;     // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const FontDesc&) const = default;
};

// Applies `text` over `base`. Unknown keys are ignored; a bad number keeps the base's value.
FontDesc ParseFontDesc(std::string_view text, const FontDesc& base);

}  // namespace soui
