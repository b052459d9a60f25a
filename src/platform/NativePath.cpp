/*
 * Converts paths between UTF-16 and the native form, whose bytes are taken as UTF-8.
 */
#include "platform/NativePath.h"

#include "platform/TextCodec.h"

std::filesystem::path NativePath(std::u16string_view path) {
    return std::filesystem::path(platform::WideToUtf8(path));
}

std::u16string WidePath(const std::filesystem::path& path) { return platform::Utf8ToWide(path.native()); }
