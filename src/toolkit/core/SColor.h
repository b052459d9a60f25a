#pragma once
// Colours of layouts: "#RGB", "#RRGGBB", "#RRGGBBAA" (alpha last),
// "rgb(r,g,b)" and "rgba(r,g,b,a)".
#include <cstdint>
#include <optional>
#include <string_view>

namespace soui {

struct SColor {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const SColor&) const = default;
};

std::optional<SColor> ParseColor(std::string_view text);

}  // namespace soui
