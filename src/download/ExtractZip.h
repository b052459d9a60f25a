#pragma once
// Extraction of a patch package (a zip archive) below a folder.
#include <cstdint>
#include <string>

// Extracts every entry of `zipPath` below `destDir` (created when missing, one
// level), creating the folders the entry names walk through. Names carrying the
// UTF-8 flag are read as UTF-8, others in the ANSI code page; "\" and "/" both
// separate folders. An existing file is replaced even when it is read-only, and
// every file gets its entry's DOS time stamp (local time) as access and
// modification time.
//
// Every file is checked against its entry: its size, and its CRC (a damaged
// entry fails). The limits of the settings hold (see ExtractPackage). Names without the UTF-8 flag that the code page cannot read are
// tried as GB18030 (what Chinese Windows archivers write).
//
// False when the archive cannot be opened or an entry cannot be extracted; the
// loop then stops and what was written stays (extract into a folder of your own
// and move it into place to deliver whole packages only). An entry is refused (false, nothing
// written for it) when its name is absolute ("/", "\" or a drive letter), has a
// ".." segment, or is longer than 259 bytes. Nothing is ever written outside
// `destDir`, and no link is followed when a file is written. An archive of
// folder entries only gives true; one without any entry fails, because minizip
// cannot open it. The archive itself is left in place.
bool ExtractZip(const std::u16string& zipPath, const std::u16string& destDir);

// Why an extraction failed.
enum class ExtractFailure {
    kNone,
    kDamaged,         // cannot be opened, a broken entry, a CRC or size mismatch
    kRefusedName,     // a name that would leave the folder, or too long
    kNoSpace,         // the disk is full, or too little room before the first byte
    kWriteFailed,     // any other write failure
    kTooLarge,        // more unpacked bytes than the limit
    kTooManyEntries,  // more entries than the limit
    kLikelyBomb,      // an entry inflates beyond the ratio bound
    kCaseClash,       // two NPK names differ only in letter case
};

// What one package may cost; FromSettings reads max_unpacked_mb and max_package_entries.
struct ExtractLimits {
    uint64_t maxUnpackedBytes = 0;
    uint64_t maxEntries = 0;
    static ExtractLimits FromSettings();
};

// An entry may inflate to at most this many times its compressed size once it
// is over kBombFloorBytes: deflate reaches about 1000:1 only on filler, while
// NPK images (mostly compressed already) stay far below 200:1.
constexpr uint64_t kBombRatio = 200;
constexpr uint64_t kBombFloorBytes = uint64_t{1} << 20;

struct ExtractResult {
    ExtractFailure failure = ExtractFailure::kNone;
    std::string cause;  // the player's words: "damaged archive", "the package has more than ...", ...
};

// ExtractZip with limits, telling why it failed. Before a byte is written the
// central directory is surveyed: more entries than `limits.maxEntries`, declared
// sizes that add up to more than `limits.maxUnpackedBytes`, an entry over
// kBombFloorBytes declared above kBombRatio:1, or two NPK entries whose names
// differ only in letter case fail at once, and platform::HasFreeSpace must
// grant the declared total below `destDir`. While writing, every entry's bytes
// are counted as they come out of the inflater: an entry that outgrows its
// declared size is damaged, and the same limits hold for the counted bytes,
// so a header that lies never buys more than the limits. Sizes and offsets are
// 64-bit throughout (zip64 archives read like any other).
ExtractResult ExtractPackage(const std::u16string& zipPath, const std::u16string& destDir,
                             const ExtractLimits& limits);
// ExtractPackage with the limits of the settings, telling only the kind.
ExtractFailure ExtractZipChecked(const std::u16string& zipPath, const std::u16string& destDir);
