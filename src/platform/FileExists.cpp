/*
 * Asks stat, which follows links, so a link to a folder answers false.
 */
#include "platform/FileExists.h"

#include <sys/stat.h>

#include "platform/NativePath.h"

bool FileExists(const std::u16string& path) {
    struct stat info {};
    if (path.empty() || ::stat(NativePath(path).c_str(), &info) != 0) return false;
    return !S_ISDIR(info.st_mode);
}
