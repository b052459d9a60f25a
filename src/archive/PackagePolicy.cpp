/*
 * Holds a package to its limits in two passes that share one object. Survey adds up what the
 * entries declare and remembers NPK names; afterwards StartEntry opens the account of one entry,
 * Take charges each piece of output to it and EntryComplete tells whether its claim was met. The
 * written total runs on across entries, while the count per entry starts again each time. Both
 * passes use the same ratio test, so the survey belongs before the first Take, while the written
 * total is still zero.
 */
#include "archive/PackagePolicy.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <string_view>

#include "platform/IsNpkFileName.h"
#include "platform/IsPlainFileName.h"
#include "platform/TextCodec.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasDriveLetter(std::u16string_view name) {
    if (name.size() < 2 || name[1] != u':') return false;
    char16_t c = name[0];
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Splits at both kinds of slash and compares whole segments, so "a\..\b" is caught while "a..b"
// passes. The `<=` lets the last segment be looked at even when it is empty, and `end + 1` then
// steps past the size and ends the loop.
bool HasParentSegment(std::u16string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == u"..") return true;
        start = end + 1;
    }
    return false;
}

// Wine sees names case-blind: compare them folded the way it folds them.
std::u16string FoldCase(std::u16string_view name) {
    // Built on the first call and kept, so folding does not depend on the process's locale. If it
    // cannot be made, only A to Z are folded; surrogates are left alone either way, since half a
    // pair has no lower case.
    static const locale_t unicode =
        ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        else if (c >= 0x80 && (c < 0xD800 || c > 0xDFFF) && unicode)
            c = static_cast<char16_t>(::towlower_l(static_cast<wint_t>(c), unicode));
    }
    return folded;
}

// Control bytes of a name are shown as "?" in a message.
std::string Printable(std::u16string_view name) {
    std::u16string shown(name);
    for (char16_t& c : shown)
        if (platform::IsControlCharacter(c)) c = u'?';
    return platform::WideToUtf8(shown);
}

bool HasContent(const ArchiveEntry& entry) { return entry.kind == ArchiveEntry::Kind::kFile; }

}  // namespace

PackagePolicy::PackagePolicy(const ExtractLimits& limits, uint64_t archiveBytes)
    : m_limits(limits), m_archiveBytes(archiveBytes) {}

bool PackagePolicy::IsLikelyBomb(uint64_t unpacked, const ArchiveEntry& entry) const {
    // Without a size per entry the whole package is held to the bound.
    const uint64_t compressed = entry.compressedSize ? *entry.compressedSize : m_archiveBytes;
    // Here `compressed` is the whole archive, so the output to compare is everything written so
    // far, not just this entry.
    if (!entry.compressedSize) unpacked = std::max(unpacked, m_totalBytes);
    if (unpacked <= kBombFloorBytes) return false;
    // The first test keeps the product from overflowing; a compressed size that large is never
    // called a bomb. A compressed size of zero makes any output above the floor one.
    return compressed < UINT64_MAX / kBombRatio && unpacked > compressed * kBombRatio;
}

ExtractResult PackagePolicy::Survey(const ArchiveEntry& entry) {
    if (++m_surveyed > m_limits.maxEntries)
        return ExtractFailed(ExtractFailure::kTooManyEntries, m_limits);
    if (HasContent(entry) && entry.encrypted)
        return ExtractFailed(ExtractFailure::kEncrypted, m_limits);
    if (HasContent(entry) && !entry.unreadableMethod.empty())
        return ExtractFailed(ExtractFailure::kUnsupportedMethod, m_limits, entry.unreadableMethod);
    const uint64_t size = entry.size.value_or(0);
    // Each size is cut to one above the limit, which is still enough to exceed it: with a limit of
    // 1000, sizes 300 and 5000 add up to 1301. An entry without a size adds nothing here and is
    // left for Take to bound.
    m_declared += std::min(size, m_limits.maxUnpackedBytes + 1);
    if (entry.compressedSize ? IsLikelyBomb(size, entry) : IsLikelyBomb(m_declared, entry))
        return ExtractFailed(ExtractFailure::kLikelyBomb, m_limits);
    if (m_declared > m_limits.maxUnpackedBytes)
        return ExtractFailed(ExtractFailure::kTooLarge, m_limits);
    if (entry.nameTooLong || !HasContent(entry))
        return {};  // a long name is refused when its turn comes
    if (!IsNpkFileName(platform::WideToUtf8(entry.name))) return {};
    // emplace keeps the first spelling: after "A.npk", the name "a.npk" folds to the same key, is
    // not added and differs from the stored name, so it clashes.
    auto [seen, added] = m_npkNames.emplace(FoldCase(entry.name), entry.name);
    if (added || seen->second == entry.name) return {};  // the same name twice: the later replaces
    return ExtractFailed(ExtractFailure::kCaseClash, m_limits,
                         Printable(seen->second) + " and " + Printable(entry.name));
}

ExtractFailure PackagePolicy::CheckName(const ArchiveEntry& entry) {
    // A longer name was cut and could name another file.
    if (entry.nameTooLong) return ExtractFailure::kRefusedName;
    const std::u16string_view name = entry.name;
    // The empty test must stay first, because name[0] is read right after it.
    if (name.empty() || IsSeparator(name[0]) || HasDriveLetter(name) || HasParentSegment(name))
        return ExtractFailure::kRefusedName;
    return ExtractFailure::kNone;
}

void PackagePolicy::StartEntry(const ArchiveEntry& entry) {
    // A copy, so Take and EntryComplete do not depend on the caller's entry staying unchanged.
    m_entry = entry;
    m_entryBytes = 0;
}

ExtractFailure PackagePolicy::Take(uint64_t bytes) {
    m_entryBytes += bytes;
    m_totalBytes += bytes;
    // Checked before the limits, so an entry that outgrows its claim is reported as damaged even
    // when it also passes a limit.
    if (m_entry.size && m_entryBytes > *m_entry.size)
        return ExtractFailure::kDamaged;  // longer than it said
    if (m_totalBytes > m_limits.maxUnpackedBytes) return ExtractFailure::kTooLarge;
    if (IsLikelyBomb(m_entryBytes, m_entry)) return ExtractFailure::kLikelyBomb;
    return ExtractFailure::kNone;
}

// Take notices only too many bytes; an entry that ends early, such as 90 bytes of a claimed 100,
// shows up here.
bool PackagePolicy::EntryComplete() const { return !m_entry.size || m_entryBytes == *m_entry.size; }
