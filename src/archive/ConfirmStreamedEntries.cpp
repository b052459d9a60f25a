#include "archive/ConfirmStreamedEntries.h"

#include "archive/ReadOnlyFile.h"
#include "archive/ZipRecordEntry.h"

namespace {

bool SameEntry(const ZipRecord& record, const StreamedEntry& streamed) {
    const ZipRecord& local = streamed.record;
    return record.localOffset == local.localOffset && record.crc == local.crc &&
           record.compressedSize == local.compressedSize &&
           record.uncompressedSize == local.uncompressedSize && record.method == local.method &&
           IsEncryptedZipRecord(record) == IsEncryptedZipRecord(local) &&
           record.dosDateTime == local.dosDateTime && record.nameTooLong == local.nameTooLong &&
           EntryOfZipRecord(record).name == streamed.name;
}

}  // namespace

bool ConfirmStreamedEntries(const std::string& archivePath, const std::vector<StreamedEntry>& entries) {
    const ReadOnlyFile file(archivePath);
    ZipCentralDirectory directory(file);
    if (!directory.ok() || directory.EntryCount() != entries.size()) return false;
    ZipRecord record;
    for (const StreamedEntry& streamed : entries)
        if (!directory.Next(record) || !SameEntry(record, streamed)) return false;
    return !directory.Next(record) && !directory.Failed();
}
