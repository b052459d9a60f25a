#pragma once
// Parsed registry files, kept while the file on disk stays the same (same
// inode, size and modification time) so that each registry call does not parse
// a Wine prefix's megabytes again. Safe to use from several threads.
#include <filesystem>
#include <memory>

#include "platform/RegFileFormat.h"

namespace platform {

class RegFileCache {
public:
    // The file's content; an empty, undamaged content when the file is missing
    // or is not a regular file (a FIFO is never opened for long). A file over
    // 256 MB or one that cannot be read is skipped with a debugger line naming it
    // and the cause, and gives an empty content marked damaged.
    static std::shared_ptr<const RegFileContent> Load(const std::filesystem::path& file);
    // Records what was just written to `file`, so that the next Load need not parse it.
    static void Remember(const std::filesystem::path& file, std::shared_ptr<const RegFileContent> content);
};

}  // namespace platform
