#include "platform/IsPlainFileName.h"

#include "platform/TextCodec.h"

namespace platform {

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) return false;
    for (char16_t c : AnsiToWide(name))
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return false;
    return true;
}

}  // namespace platform
