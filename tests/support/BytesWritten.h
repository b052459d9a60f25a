#pragma once
#include <cstdint>

namespace testsupport {

// Bytes this process has handed to write() so far (wchar of /proc/self/io): an
// upper bound of the disk it used at its peak, whatever it removed since.
uint64_t BytesWritten();

}  // namespace testsupport
