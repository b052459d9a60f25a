/*
 * Turns a zip record into the entry that callers see, with its name decoded, its time converted
 * and an unreadable method named. EntryOfZipRecord works from the record alone, while
 * ZipDictionaryBeyondBound has to read the start of the entry's data from the source and is
 * therefore a separate step.
 */
#include "archive/ZipRecordEntry.h"

#include <ctime>
#include <optional>

#include "archive/DecodeEntryName.h"
#include "archive/DecoderMemory.h"
#include "archive/ZipMethodName.h"

namespace {

constexpr uint16_t kStrongEncryptionFlag = 0x40;
constexpr uint16_t kAesMethod = 99;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The entry's DOS date (high half) and time (low half), read as local time.
std::optional<std::time_t> DosTime(uint32_t dosDateTime) {
    // For example, 0x58CF6000 splits into date 0x58CF (day 15, month 6, year 44 after 1980) and
    // time 0x6000 (hour 12), which is noon on 15 June 2024. Seconds are stored halved.
    const unsigned date = (dosDateTime >> 16) & 0xFFFF, time = dosDateTime & 0xFFFF;
    std::tm local{};
    local.tm_mday = static_cast<int>(date & 0x1F);
    local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    local.tm_year = static_cast<int>(date >> 9) + 80;
    local.tm_hour = static_cast<int>(time >> 11);
    local.tm_min = static_cast<int>((time >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(time & 0x1F) * 2;
    // A negative value lets mktime work out whether daylight saving time applied.
    local.tm_isdst = -1;
    // mktime normalises fields that are out of range instead of refusing them: an all-zero stamp
    // would become 30 November 1979.
    if (local.tm_mday == 0 || local.tm_mon < 0 || local.tm_mon > 11)
        return std::nullopt;  // no valid stamp
    const std::time_t stamp = std::mktime(&local);
    if (stamp == static_cast<std::time_t>(-1)) return std::nullopt;
    return stamp;
}

std::u16string NameOf(const ZipRecord& record) {
    if (record.flag & ZipRecord::kUtf8NameFlag) return DecodeEntryName(record.rawName, true);
    if (!record.unicodePath.empty()) return DecodeEntryName(record.unicodePath, true);
    return DecodeEntryName(record.rawName, false);
}

}  // namespace

bool IsEncryptedZipRecord(const ZipRecord& record) {
    return (record.flag & (ZipRecord::kEncryptedFlag | kStrongEncryptionFlag)) != 0 ||
           record.method == kAesMethod;
}

ArchiveEntry EntryOfZipRecord(const ZipRecord& record) {
    ArchiveEntry entry;
    entry.name = NameOf(record);
    entry.nameTooLong = record.nameTooLong;
    // The emptiness test must come first, since back() on an empty string is undefined.
    entry.kind = !entry.name.empty() && IsSeparator(entry.name.back()) ? ArchiveEntry::Kind::kFolder
                                                                       : ArchiveEntry::Kind::kFile;
    entry.size = record.uncompressedSize;
    entry.compressedSize = record.compressedSize;
    entry.modified = DosTime(record.dosDateTime);
    entry.encrypted = IsEncryptedZipRecord(record);
    if (!IsReadableZipMethod(record.method)) entry.unreadableMethod = ZipMethodName(record.method);
    return entry;
}

std::string ZipDictionaryBeyondBound(const ZipRecord& record, const IByteSource& source,
                                     uint64_t dataStart) {
    if (!NamesDictionary(record.method)) return {};  // the other methods need little memory
    std::string first(64, '\0');
    const long got = source.ReadAt(dataStart, first.data(), first.size());
    // After a failed or empty read DictionaryBytes gets an empty string, not 64 zero bytes that
    // look like data.
    first.resize(got > 0 ? static_cast<size_t>(got) : 0);
    const std::optional<uint64_t> dictionary = DictionaryBytes(record.method, first);
    // A dictionary of exactly the bound passes. The shifts by 20 below round down to whole
    // megabytes, so 100663296 bytes are shown as 96.
    if (!dictionary || *dictionary <= kMaxDictionaryBytes) return {};
    return ZipMethodName(record.method) + " with a dictionary of " +
           std::to_string(*dictionary >> 20) + " MB (at most " +
           std::to_string(kMaxDictionaryBytes >> 20) + " MB)";
}
