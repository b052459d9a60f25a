#pragma once
// One entry of a reader written below an EntryFileWriter's folder, under the
// package policy: links are not made, a refused name writes nothing, a folder
// is made, and a file's content is counted (PackagePolicy::StartEntry, Take,
// EntryComplete) piece by piece before it is written. The first piece is read
// before the file is made, so an entry whose data cannot be found leaves
// nothing behind. kDamaged may stand for the reader's own cause (its Error()).
#include <vector>

#include "archive/ArchiveEntry.h"
#include "archive/EntryFileWriter.h"
#include "archive/ExtractResult.h"
#include "archive/IArchiveReader.h"
#include "archive/PackagePolicy.h"

ExtractFailure ExtractEntry(IArchiveReader& reader, const ArchiveEntry& entry,
                            EntryFileWriter& writer, PackagePolicy& policy,
                            std::vector<char>& buffer);
