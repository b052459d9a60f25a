/*
 * Refuses separators, colons and dot names first, then decodes the name so that control characters
 * are tested as characters, not as raw bytes.
 */
#include "platform/IsPlainFileName.h"

#include "platform/TextCodec.h"

namespace platform {

bool IsControlCharacter(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) return false;
    for (char16_t c : AnsiToWide(name))
        if (IsControlCharacter(c)) return false;
    return true;
}

}  // namespace platform
