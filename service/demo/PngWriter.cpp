/*
 * Encodes an RGBA image as a PNG in memory and writes it to a file. EncodePng lays out the rows,
 * compresses them with zlib and wraps the parts in chunks through AppendChunk; an empty string is
 * its sign of failure, which WritePng checks before it opens, and so empties, the target file.
 */
#include "service/demo/PngWriter.h"

#include <zlib.h>

#include <fstream>

namespace service {

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data only, while the checksum covers the type and the data; this is why
// the two are joined first. A chunk without data, such as IEND, still gets its type and checksum.
void AppendChunk(std::string& out, const char type[4], const std::string& data) {
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    std::string typed(type, 4);
    typed += data;
    out += typed;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string EncodePng(const RgbaImage& image) {
    std::string raw;
    raw.reserve(static_cast<size_t>(image.height) * (1 + 4 * static_cast<size_t>(image.width)));
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with a filter byte, 0 for unfiltered. A 64 by 64 image therefore takes
        // 64 * 257 = 16448 bytes before compression.
        raw += '\0';
        for (int x = 0; x < image.width; ++x) AppendBigEndian(raw, image.pixels[static_cast<size_t>(y) * image.width + x]);
    }
    // packedSize goes in as the room available, the worst case for this input, and comes back as
    // the length used, to which the buffer is then cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    AppendBigEndian(header, static_cast<std::uint32_t>(image.width));
    AppendBigEndian(header, static_cast<std::uint32_t>(image.height));
    header += '\x08';  // bit depth
    header += '\x06';  // colour type RGBA
    header += std::string(3, '\0');  // compression, filter, interlace

    // The explicit length 8 is that of the fixed signature, which must come before the first
    // chunk.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

bool WritePng(const std::filesystem::path& file, const RgbaImage& image) {
    std::string bytes = EncodePng(image);
    if (bytes.empty()) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace service
