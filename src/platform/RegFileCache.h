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
    // The file's content; an empty, undamaged content when the file is missing.
    static std::shared_ptr<const RegFileContent> Load(const std::filesystem::path& file);
    // Records what was just written to `file`, so that the next Load need not parse it.
    static void Remember(const std::filesystem::path& file, std::shared_ptr<const RegFileContent> content);
};

}  // namespace platform
