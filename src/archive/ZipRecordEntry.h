#pragma once
// What a zip entry is, read from its record the same way whether the record
// comes from the central directory or from a local header. Names: UTF-8 when
// the flag says so, else the Info-ZIP Unicode Path when its CRC matched the
// stored name, else the ANSI code page (see DecodeEntryName). A name ending in
// "/" or "\" is a folder.
#include <cstdint>
#include <string>

#include "archive/ArchiveEntry.h"
#include "archive/IByteSource.h"
#include "archive/ZipCentralDirectory.h"

// The entry's facts; `unreadableMethod` names a method no decoder reads (the
// dictionary is not looked at here).
ArchiveEntry EntryOfZipRecord(const ZipRecord& record);
// ZipCrypto, strong encryption or AES.
bool IsEncryptedZipRecord(const ZipRecord& record);
// For an LZMA or xz entry whose data (from `dataStart`) names a dictionary over
// kMaxDictionaryBytes, the words for it; empty otherwise.
std::string ZipDictionaryBeyondBound(const ZipRecord& record, const IByteSource& source,
                                     uint64_t dataStart);
