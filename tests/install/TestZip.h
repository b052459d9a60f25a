#pragma once
// Writes zip archives for the installer tests, with the entry names (raw bytes),
// flags and time stamps a test needs, hostile ones included.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TestZipEntry {
    std::string name;   // raw bytes as stored; a trailing "/" makes a folder entry
    std::string bytes;  // content of a file entry
    bool utf8Flag = false;
    // Local time of the entry: year, month 1-12, day, hour, minute, second.
    int year = 2021, month = 3, day = 4, hour = 5, minute = 6, second = 8;
    bool stored = false;  // kept uncompressed, so a test can change its bytes
    bool zip64 = false;   // zip64 local header (minizip writes 0xFFFFFFFF sizes there)
    std::string extra = {};  // extra fields, in the local header and the central directory alike
};

// The Info-ZIP Unicode Path field (0x7075): `utf8Name` for a stored name whose CRC is `nameCrcOf`'s.
std::string UnicodePathField(const std::string& utf8Name, const std::string& nameCrcOf);

// False when minizip could not write the archive.
bool WriteTestZip(const std::filesystem::path& file, const std::vector<TestZipEntry>& entries);

// Writes a zip64 archive by hand, entries stored, the way zip -fz and archivers
// of large files write one: the central directory holds 0xFFFFFFFF for both
// sizes (and for the local header offset when `offsetInZip64` is set) and the
// real values in the zip64 extra field. `declaredSize`, when not 0, is claimed
// as every entry's uncompressed size (and a hundredth of it as the compressed
// one) in place of the truth. `realLocalSizes`: the local headers hold the
// real sizes and no zip64 field, as some archivers write them.
bool WriteZip64TestZip(const std::filesystem::path& file, const std::vector<TestZipEntry>& entries, bool offsetInZip64,
                       uint64_t declaredSize = 0, bool realLocalSizes = false);

// Sets the uncompressed size the central directory claims for entry `index`
// (counted from 0) of a zip without zip64 fields. False when there is no such entry.
bool SetDeclaredSize(const std::filesystem::path& file, size_t index, uint32_t size);

// The local time of `entry` as seconds since the epoch, as the extraction sets it.
long long EntryTime(const TestZipEntry& entry);
