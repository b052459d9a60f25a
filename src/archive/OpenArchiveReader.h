#pragma once
// The reader for a package, chosen by the file's first bytes, never by its
// name: "7z\xBC\xAF\x27\x1C" is 7z, "Rar!\x1A\x07" RAR (4 or 5), anything else
// is read as zip (whose end record may follow a stub, as a self-extractor's).
#include <memory>
#include <string>

#include "archive/IArchiveReader.h"

// Nothing when the file cannot be opened or is no archive of these kinds; `error` says why.
std::unique_ptr<IArchiveReader> OpenArchiveReader(const std::string& path, ArchiveError& error);
