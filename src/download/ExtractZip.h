#pragma once
// Extraction of a patch package (a zip archive) below a folder.
#include <string>

// Extracts every entry of `zipPath` below `destDir` (created when missing, one
// level), creating the folders the entry names walk through. Names carrying the
// UTF-8 flag are read as UTF-8, others in the ANSI code page; "\" and "/" both
// separate folders. An existing file is replaced even when it is read-only, and
// every file gets its entry's DOS time stamp (local time) as access and
// modification time.
//
// Every file is checked against its entry: its size, and its CRC (a damaged
// entry fails). Names without the UTF-8 flag that the code page cannot read are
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
    kDamaged,      // cannot be opened, a broken entry, a CRC or size mismatch
    kRefusedName,  // a name that would leave the folder, or too long
    kNoSpace,      // the disk is full
    kWriteFailed,  // any other write failure
};
// ExtractZip, telling why it failed.
ExtractFailure ExtractZipChecked(const std::u16string& zipPath, const std::u16string& destDir);
