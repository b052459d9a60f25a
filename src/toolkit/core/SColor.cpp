/*
 * Turns the colour text of layouts into an SColor, or nullopt when it is malformed. ParseColor
 * picks the notation by its prefix and hands the digits or the number list inside it to ParseHex
 * or ParseFunction. Alpha stays at 255 unless the text gives one.
 */
#include "toolkit/core/SColor.h"

#include <vector>

#include "toolkit/core/AttrParse.h"

namespace soui {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<SColor> ParseHex(std::string_view hex) {
    std::vector<int> d;
    for (char c : hex) {
        int v = HexDigit(c);
        if (v < 0) return std::nullopt;
        d.push_back(v);
    }
    SColor c;
    if (d.size() == 3) {
        // Times 17 doubles the digit: "f80" gives 15*17 = 255, 8*17 = 136 and 0, the same as
        // "ff8800".
        c.r = uint8_t(d[0] * 17);
        c.g = uint8_t(d[1] * 17);
        c.b = uint8_t(d[2] * 17);
        return c;
    }
    if (d.size() != 6 && d.size() != 8) return std::nullopt;
    c.r = uint8_t(d[0] * 16 + d[1]);
    c.g = uint8_t(d[2] * 16 + d[3]);
    c.b = uint8_t(d[4] * 16 + d[5]);
    if (d.size() == 8) c.a = uint8_t(d[6] * 16 + d[7]);
    return c;
}

std::optional<SColor> ParseFunction(std::string_view body, size_t expected) {
    std::vector<int> v;
    if (!ParseIntList(body, v) || v.size() != expected) return std::nullopt;
    // Checked before the narrowing to uint8_t, where 256 would wrap to 0.
    for (int x : v)
        if (x < 0 || x > 255) return std::nullopt;
    SColor c{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), 255};
    if (expected == 4) c.a = uint8_t(v[3]);
    return c;
}

}  // namespace

std::optional<SColor> ParseColor(std::string_view text) {
    text = Trim(text);
    if (text.size() > 1 && text.front() == '#') return ParseHex(text.substr(1));
    std::string lower = ToLower(text);
    // The cut drops the 5 characters of "rgba(" and the closing bracket: the 13 of "rgba(1,2,3,4)"
    // leave the 7 of "1,2,3,4".
    if (lower.size() > 5 && lower.rfind("rgba(", 0) == 0 && lower.back() == ')')
        return ParseFunction(std::string_view(text).substr(5, text.size() - 6), 4);
    if (lower.size() > 4 && lower.rfind("rgb(", 0) == 0 && lower.back() == ')')
        return ParseFunction(std::string_view(text).substr(4, text.size() - 5), 3);
    return std::nullopt;
}

}  // namespace soui
