/*
 * Scans the key and value pairs of /proc/self/io for wchar, giving 0 when it is not found.
 */
#include "support/BytesWritten.h"

#include <fstream>
#include <string>

namespace testsupport {

uint64_t BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

}  // namespace testsupport
