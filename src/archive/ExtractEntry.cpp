#include "archive/ExtractEntry.h"

namespace {

bool IsFolderName(std::u16string_view name) {
    return !name.empty() && (name.back() == u'/' || name.back() == u'\\');
}

ExtractFailure CopyContent(IArchiveReader& reader, const ArchiveEntry& entry,
                           EntryFileWriter& writer, PackagePolicy& policy,
                           std::vector<char>& buffer) {
    policy.StartEntry(entry);
    long read = reader.Read(buffer.data(), buffer.size());
    if (read < 0) return ExtractFailure::kDamaged;  // the reader's own cause is taken by the caller
    const ExtractFailure begun = writer.Begin(entry);
    if (begun != ExtractFailure::kNone) return begun;
    for (; read > 0; read = reader.Read(buffer.data(), buffer.size())) {
        const ExtractFailure over = policy.Take(static_cast<uint64_t>(read));
        if (over != ExtractFailure::kNone) return over;
        const ExtractFailure written = writer.Write(buffer.data(), static_cast<size_t>(read));
        if (written != ExtractFailure::kNone) return written;
    }
    if (read < 0 || !policy.EntryComplete()) return ExtractFailure::kDamaged;
    return writer.Finish(entry.modified);
}

}  // namespace

ExtractFailure ExtractEntry(IArchiveReader& reader, const ArchiveEntry& entry,
                            EntryFileWriter& writer, PackagePolicy& policy,
                            std::vector<char>& buffer) {
    if (entry.kind == ArchiveEntry::Kind::kOther)
        return ExtractFailure::kNone;  // links are not made
    const ExtractFailure named = PackagePolicy::CheckName(entry);
    if (named != ExtractFailure::kNone) return named;
    if (entry.kind == ArchiveEntry::Kind::kFolder || IsFolderName(entry.name))
        return writer.Begin(entry);
    return CopyContent(reader, entry, writer, policy, buffer);
}
