#pragma once
// Writes zip archives for the installer tests, with the entry names (raw bytes),
// flags and time stamps a test needs, hostile ones included.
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
};

// False when minizip could not write the archive.
bool WriteTestZip(const std::filesystem::path& file, const std::vector<TestZipEntry>& entries);

// The local time of `entry` as seconds since the epoch, as the extraction sets it.
long long EntryTime(const TestZipEntry& entry);
