#pragma once
// Whether the central directory of a finished zip confirms the entries that
// were unpacked from its local headers while it downloaded: the same number
// of records, and record by record in order the same local offset, decoded
// name, CRC, compressed and uncompressed size, method, encryption flags and
// time stamp. Anything else (a damaged or missing directory, an entry only
// one side has, a renamed entry) is no confirmation.
#include <string>
#include <vector>

#include "archive/ZipStreamFollower.h"

bool ConfirmStreamedEntries(const std::string& archivePath, const std::vector<StreamedEntry>& entries);
