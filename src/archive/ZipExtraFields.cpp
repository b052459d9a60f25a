#include "archive/ZipExtraFields.h"

#include <zlib.h>

namespace {

constexpr uint64_t kMarker32 = 0xFFFFFFFF;
constexpr uint16_t kZip64Field = 0x0001, kUnicodePathField = 0x7075;

// Calls `visit(id, data, length)` for each well-formed field of an extra block.
template <typename Visit>
void ForEachField(const std::string& extra, Visit visit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(extra.data());
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t id = static_cast<uint16_t>(ZipLe(bytes + at, 2));
        const size_t length = static_cast<size_t>(ZipLe(bytes + at + 2, 2));
        if (length > extra.size() - at - 4) return;
        visit(id, bytes + at + 4, length);
        at += 4 + length;
    }
}

// The zip64 field holds, in this order, each value its header left at the marker.
void ApplyZip64(const unsigned char* data, size_t length, std::initializer_list<uint64_t*> values) {
    size_t used = 0;
    for (uint64_t* value : values) {
        if (*value != kMarker32) continue;
        if (used + 8 > length) return;
        *value = ZipLe(data + used, 8);
        used += 8;
    }
}

uint32_t Crc32(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

uint64_t ZipLe(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

void ReadZipExtra(const std::string& extra, const std::string& name,
                  std::initializer_list<uint64_t*> zip64Values, std::string* unicodePath) {
    ForEachField(extra, [&](uint16_t id, const unsigned char* data, size_t length) {
        if (id == kZip64Field) {
            ApplyZip64(data, length, zip64Values);
        } else if (unicodePath && id == kUnicodePathField && length >= 5 && data[0] == 1 &&
                   ZipLe(data + 1, 4) == Crc32(name)) {
            // A tool that renamed the entry without mending the field leaves a CRC of the old name.
            unicodePath->assign(reinterpret_cast<const char*>(data + 5), length - 5);
        }
    });
}
