#pragma once
// Writes entries below a folder: the folders a name walks through ("\" and
// "/" both separate), and a file's bytes. An existing file is replaced even
// when it is read-only; no link is ever followed when a file is written. The
// name must have passed PackagePolicy::CheckName.
#include <ctime>
#include <optional>
#include <string>

#include "archive/ArchiveEntry.h"
#include "archive/ExtractResult.h"

class EntryFileWriter {
public:
    // Creates `destDir` when missing (one level; a failure shows at the first file).
    explicit EntryFileWriter(const std::u16string& destDir);
    ~EntryFileWriter();
    EntryFileWriter(const EntryFileWriter&) = delete;
    EntryFileWriter& operator=(const EntryFileWriter&) = delete;

    // Creates the entry's folders and, for a file entry, opens its file.
    ExtractFailure Begin(const ArchiveEntry& entry);
    bool HasFile() const { return m_fd >= 0; }
    ExtractFailure Write(const char* bytes, size_t size);
    // Gives the file `modified` as access and modification time, and closes it.
    ExtractFailure Finish(const std::optional<std::time_t>& modified);

private:
    std::u16string m_prefix;
    int m_fd = -1;
};
