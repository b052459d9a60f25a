// A Wine registry file (user.reg / system.reg). Whatever is read must be written
// back in a form that reads again without damage: the program rewrites its own
// store from what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RegFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::RegFileFormat;
    auto content = RegFileFormat::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string written = RegFileFormat::Format(content.tree, content.is64Bit);
    auto again = RegFileFormat::Parse(written);
    if (again.damaged) std::abort();
    if (RegFileFormat::Format(again.tree, again.is64Bit) != written) std::abort();
    return 0;
}
