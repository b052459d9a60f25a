/*
 * Looks at a file's leading bytes, builds the matching reader and hands it over only if its
 * constructor left no error. The probing handle lives in an inner scope, so it is closed before
 * the reader opens the path again. A 7z file has its start header checked in between, and a
 * failure at any stage fills `error` and gives a null pointer.
 */
#include "archive/OpenArchiveReader.h"

#include <cstring>

#include "archive/LibArchiveReader.h"
#include "archive/ReadOnlyFile.h"
#include "archive/ZipArchiveReader.h"

namespace {

enum class Kind { kZip, k7z, kRar };

Kind KindOf(const ReadOnlyFile& file) {
    char first[6] = {};
    // A file of fewer than six bytes goes to the zip reader, which then reports that it has no end
    // record.
    if (!file.ReadExactAt(0, first, sizeof first)) return Kind::kZip;
    if (std::memcmp(first, "7z\xBC\xAF\x27\x1C", 6) == 0) return Kind::k7z;
    if (std::memcmp(first, "Rar!\x1A\x07", 6) == 0) return Kind::kRar;
    return Kind::kZip;
}

uint64_t Le(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// The 7z start header names where the archive's header lies; libarchive
// reserves memory for it before it looks, so a header that lies outside the
// file is refused here.
bool HeaderInsideFile(const ReadOnlyFile& file) {
    unsigned char start[32];
    if (!file.ReadExactAt(0, start, sizeof start)) return false;
    // The offset counts from the end of the 32-byte start header. In a 100-byte file `room` is 68,
    // so offset 60 with size 8 passes and size 9 is refused; subtracting instead of adding keeps
    // huge values from wrapping.
    const uint64_t offset = Le(start + 12, 8), size = Le(start + 20, 8),
                   room = file.Size() - sizeof start;
    return offset <= room && size <= room - offset;
}

template <typename Reader, typename... Args>
std::unique_ptr<IArchiveReader> Opened(ArchiveError& error, Args&&... args) {
    auto reader = std::make_unique<Reader>(std::forward<Args>(args)...);
    if (reader->ok()) return reader;
    // The error is taken before the reader goes out of scope; on success the caller's `error` is
    // left as it was.
    error = reader->Error();
    return nullptr;
}

}  // namespace

std::unique_ptr<IArchiveReader> OpenArchiveReader(const std::string& path, ArchiveError& error) {
    Kind kind;
    {
        ReadOnlyFile file(path);
        if (!file.ok()) {
            error = {ArchiveErrorCode::kReadFailed, "cannot open the archive"};
            return nullptr;
        }
        kind = KindOf(file);
        if (kind == Kind::k7z && !HeaderInsideFile(file)) {
            error = {ArchiveErrorCode::kDamaged, "the 7z header lies outside the file"};
            return nullptr;
        }
    }
    switch (kind) {
        case Kind::k7z:
            return Opened<LibArchiveReader>(error, path, LibArchiveFormat::k7z);
        case Kind::kRar:
            return Opened<LibArchiveReader>(error, path, LibArchiveFormat::kRar);
        case Kind::kZip:
            break;
    }
    return Opened<ZipArchiveReader>(error, path);
}
