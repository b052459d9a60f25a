#pragma once
// What a package may be and cost, whatever its format. First every entry as
// the archive declares it is surveyed, before a byte is written: the entry
// count, an entry that needs a password or a method no decoder reads, the
// declared sizes against the unpacked limit and the ratio bound, and NPK names
// that differ only in letter case (Wine sees names case-blind). Then, while
// writing, each entry's name is checked and every byte that comes out is
// counted against the entry's claim and the same limits, so a header that lies
// never buys more than the limits.
//
// The ratio bound holds per entry where the compressed size is known (zip);
// elsewhere (7z, RAR, whose solid blocks have no size per entry) it holds for
// the package as a whole against the archive file's size.
#include <cstdint>
#include <map>
#include <string>

#include "archive/ArchiveEntry.h"
#include "archive/ExtractResult.h"

class PackagePolicy {
public:
    PackagePolicy(const ExtractLimits& limits, uint64_t archiveBytes);

    ExtractResult Survey(const ArchiveEntry& entry);
    // The sum of the declared sizes (each at most the limit, so it cannot overflow).
    uint64_t DeclaredBytes() const { return m_declared; }
    uint64_t SurveyedEntries() const { return m_surveyed; }

    // kRefusedName for a name that is too long, absolute ("/", "\" or a drive
    // letter), has a ".." segment or is empty.
    static ExtractFailure CheckName(const ArchiveEntry& entry);

    void StartEntry(const ArchiveEntry& entry);
    ExtractFailure Take(uint64_t bytes);
    // The entry gave as many bytes as it claimed (an entry without a claim always has).
    bool EntryComplete() const;

private:
    bool IsLikelyBomb(uint64_t unpacked, const ArchiveEntry& entry) const;

    const ExtractLimits m_limits;
    const uint64_t m_archiveBytes;
    uint64_t m_surveyed = 0;
    uint64_t m_declared = 0;
    std::map<std::u16string, std::u16string> m_npkNames;  // folded name, first name seen

    ArchiveEntry m_entry;
    uint64_t m_entryBytes = 0;
    uint64_t m_totalBytes = 0;
};
