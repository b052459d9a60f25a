#include "archive/DecoderMemory.h"

#include <algorithm>

namespace {

constexpr uint16_t kLzmaMethod = 14, kXzMethod = 95;
constexpr uint64_t kLzma2FilterId = 0x21;

uint64_t Le(std::string_view bytes, size_t at, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// An xz variable-length integer at `at`, which moves past it.
std::optional<uint64_t> Varint(std::string_view bytes, size_t& at) {
    uint64_t value = 0;
    for (int shift = 0; shift < 63 && at < bytes.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        value |= uint64_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
}

// Zip's LZMA: a version (2 bytes), the size of the properties (2), then lc/lp/pb and the
// dictionary.
std::optional<uint64_t> LzmaDictionary(std::string_view bytes) {
    if (bytes.size() < 9) return std::nullopt;
    return Le(bytes, 5, 4);
}

// The stream header (12 bytes), then the first block header with its filters.
std::optional<uint64_t> XzDictionary(std::string_view bytes) {
    if (bytes.size() < 14 || bytes.substr(0, 6) != std::string_view("\xFD"
                                                                    "7zXZ\0",
                                                                    6))
        return std::nullopt;
    size_t at = 12;
    if (bytes[at] == 0) return std::nullopt;  // no block: the index follows
    const auto flags = static_cast<unsigned char>(bytes[at + 1]);
    at += 2;
    for (unsigned sizeBit : {0x40u, 0x80u})
        if ((flags & sizeBit) && !Varint(bytes, at)) return std::nullopt;
    uint64_t largest = 0;
    for (unsigned filter = 0; filter <= (flags & 0x03u); ++filter) {
        const std::optional<uint64_t> id = Varint(bytes, at), size = Varint(bytes, at);
        if (!id || !size || *size > bytes.size() - std::min(at, bytes.size())) return std::nullopt;
        if (*id == kLzma2FilterId && *size >= 1) {
            const unsigned bits = static_cast<unsigned char>(bytes[at]) & 0x3Fu;
            const uint64_t dictionary =
                bits >= 40 ? UINT32_MAX : uint64_t{2u | (bits & 1u)} << (bits / 2 + 11);
            if (dictionary > largest) largest = dictionary;
        }
        at += static_cast<size_t>(*size);
    }
    return largest;
}

}  // namespace

bool NamesDictionary(uint16_t method) { return method == kLzmaMethod || method == kXzMethod; }

std::optional<uint64_t> DictionaryBytes(uint16_t method, std::string_view firstBytes) {
    if (method == kLzmaMethod) return LzmaDictionary(firstBytes);
    if (method == kXzMethod) return XzDictionary(firstBytes);
    return std::nullopt;
}
