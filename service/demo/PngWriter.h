#pragma once
// A minimal PNG encoder: 8-bit RGBA, no interlace, every row with filter 0,
// compressed with zlib. Enough for the generated tool icons.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace service {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBBAA, row by row

    RgbaImage(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    std::uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The PNG file bytes; empty when compression fails.
std::string EncodePng(const RgbaImage& image);
bool WritePng(const std::filesystem::path& file, const RgbaImage& image);

}  // namespace service
