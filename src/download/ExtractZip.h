#pragma once
// Extraction of a patch package below a folder. The package is a zip, 7z or
// RAR archive, told apart by its first bytes (see OpenArchiveReader).
#include <string>

#include "archive/ExtractResult.h"

// Extracts every entry of `zipPath` below `destDir` (created when missing, one
// level), creating the folders the entry names walk through. Zip names carrying
// the UTF-8 flag are read as UTF-8, others by their Info-ZIP Unicode Path when
// its CRC matches, else in the ANSI code page (tried as GB18030 when a UTF-8
// code page cannot read them, as Chinese Windows archivers write them); "\" and
// "/" both separate folders. An existing file is replaced even when it is
// read-only, and every file gets its entry's time (a zip's DOS time stamp is
// local time) as access and modification time.
//
// Every file is checked against its entry: its size, and its checksum (a
// damaged entry fails). The limits of the settings hold (see ExtractPackage).
//
// False when the archive cannot be opened or an entry cannot be extracted; the
// loop then stops and what was written stays (extract into a folder of your own
// and move it into place to deliver whole packages only). An entry is refused (false, nothing
// written for it) when its name is absolute ("/", "\" or a drive letter), has a
// ".." segment, or is longer than 259 bytes. Nothing is ever written outside
// `destDir`, no link is followed when a file is written, and links in 7z and
// RAR packages are not made. An archive of folder entries only gives true; one
// without any entry fails. The archive itself is left in place.
bool ExtractZip(const std::u16string& zipPath, const std::u16string& destDir);

// ExtractZip with limits, telling why it failed. Before a byte is written every
// entry is surveyed (PackagePolicy): more entries than `limits.maxEntries`,
// an entry that needs a password or a method no decoder here reads, declared
// sizes that add up to more than `limits.maxUnpackedBytes`, an entry over
// kBombFloorBytes declared above kBombRatio:1, or two NPK entries whose names
// differ only in letter case fail at once, and platform::HasFreeSpace must
// grant the declared total below `destDir`. While writing, every entry's bytes
// are counted as they come out of the decoder: an entry that outgrows its
// declared size is damaged, and the same limits hold for the counted bytes.
// Sizes and offsets are 64-bit throughout (zip64 archives read like any other).
ExtractResult ExtractPackage(const std::u16string& zipPath, const std::u16string& destDir,
                             const ExtractLimits& limits);
// ExtractPackage's survey alone (nothing is written): kNone when every entry
// as declared passes the package policy under `limits`.
ExtractResult SurveyPackageFile(const std::u16string& archivePath, const ExtractLimits& limits);
// ExtractPackage with the limits of the settings, telling only the kind.
ExtractFailure ExtractZipChecked(const std::u16string& zipPath, const std::u16string& destDir);
