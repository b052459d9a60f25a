#include "download/ZipArchiveFile.h"

#include <sys/stat.h>

#include <limits>
#include <vector>

namespace {

constexpr uint64_t kMarker32 = 0xFFFFFFFFu;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr size_t kMaxExtraBytes = 0xFFFF;

constexpr uint64_t kMaxFileOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// minizip hands a relative seek backwards as a two's complement in its unsigned
// offset (it steps back over a field it has read): `base` moved by `delta` read
// as signed, false when that leaves 0 .. kMaxFileOffset.
bool MoveBy(uint64_t base, uint64_t delta, uint64_t& target) {
    constexpr uint64_t kSignBit = uint64_t{1} << 63;
    if (delta & kSignBit) {
        const uint64_t back = 0 - delta;
        if (back > base) return false;
        target = base - back;
        return true;
    }
    if (base > kMaxFileOffset || delta > kMaxFileOffset - base) return false;
    target = base + delta;
    return true;
}

// Goes from the last byte to the first, so the bytes 01 02 give 0x0201.
uint64_t LittleEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Applies the zip64 extra field: in its order, the uncompressed size and the
// compressed size where the record holds the marker, then the local header offset.
void ApplyZip64Extra(const unsigned char* extra, size_t size, ZipEntry& entry) {
    for (size_t at = 0; at + 4 <= size;) {
        const uint64_t id = LittleEndian(extra + at, 2), length = LittleEndian(extra + at + 2, 2);
        const unsigned char* data = extra + at + 4;
        // `at` moves to the next block before the id is looked at; a block that claims more bytes
        // than the field has ends the walk before its data is read.
        at += 4 + length;
        if (at > size) return;
        if (id != kZip64ExtraId) continue;
        size_t used = 0;
        // A value takes up 8 bytes only if its record field holds the marker. With just the
        // compressed size marked and a length of 16, bytes 0 to 7 are that size and bytes 8 to 15
        // the offset.
        auto take = [&](uint64_t& value) {
            if (value != kMarker32 || used + 8 > length) return;
            value = LittleEndian(data + used, 8);
            used += 8;
        };
        take(entry.uncompressedSize);
        take(entry.compressedSize);
        // Taken whenever 8 bytes remain, without a look at the record's own offset; OpenData uses
        // it only after the ordinary open has failed.
        if (used + 8 <= length) entry.zip64LocalOffset = LittleEndian(data + used, 8);
        return;
    }
}

}  // namespace

ZipArchiveFile::ZipArchiveFile(const std::string& path) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &ZipArchiveFile::OpenFile;
    functions.zread_file = &ZipArchiveFile::ReadFile;
    functions.zwrite_file = &ZipArchiveFile::WriteFile;
    functions.ztell64_file = &ZipArchiveFile::TellFile;
    functions.zseek64_file = &ZipArchiveFile::SeekFile;
    functions.zclose_file = &ZipArchiveFile::CloseFile;
    functions.zerror_file = &ZipArchiveFile::FileError;
    // minizip hands this pointer back to each callback, which is how the static functions reach
    // m_file and m_displacement.
    functions.opaque = this;
    m_zip = unzOpen2_64(path.c_str(), &functions);
}

ZipArchiveFile::~ZipArchiveFile() {
    // The entry is closed before the archive. unzClose ends in CloseFile, which clears m_file, so
    // the stream is not closed twice.
    if (m_dataOpen) CloseData();
    if (m_zip) unzClose(m_zip);
    if (m_file) std::fclose(m_file);  // when minizip failed before taking the file
}

uint64_t ZipArchiveFile::EntryCount() const {
    unz_global_info64 global{};
    if (!m_zip || unzGetGlobalInfo64(m_zip, &global) != UNZ_OK) return 0;
    return global.number_entry;
}

bool ZipArchiveFile::GoToFirst() { return m_zip && unzGoToFirstFile(m_zip) == UNZ_OK; }

bool ZipArchiveFile::GoToNext() { return m_zip && unzGoToNextFile(m_zip) == UNZ_OK; }

bool ZipArchiveFile::ReadEntry(ZipEntry& entry) {
    if (!m_zip) return false;
    unz_file_info64 info{};
    char name[kNameBufferBytes] = {};
    std::vector<unsigned char> extra(kMaxExtraBytes);
    if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof(name), extra.data(), extra.size(), nullptr, 0) != UNZ_OK)
        return false;
    entry = ZipEntry{};
    entry.nameTooLong = info.size_filename >= kNameBufferBytes;
    // The length comes from the record and not from a terminator, so a zero byte inside a name is
    // kept. 259 bytes fit; a name of 260 is marked too long and cut to 259.
    entry.rawName.assign(name, info.size_filename < kNameBufferBytes ? info.size_filename : kNameBufferBytes - 1);
    entry.flag = info.flag;
    entry.method = info.compression_method;
    entry.dosDate = info.dosDate;
    entry.crc = static_cast<uint32_t>(info.crc);
    entry.compressedSize = info.compressed_size;
    entry.uncompressedSize = info.uncompressed_size;
    // Has to follow the copying of the sizes, because it looks for the marker in them.
    ApplyZip64Extra(extra.data(), info.size_file_extra < extra.size() ? info.size_file_extra : extra.size(), entry);
    return true;
}

bool ZipArchiveFile::OpenCurrent() {
    int method = 0, level = 0;
    // Raw: the data is inflated and checked by the caller, with 64-bit counts.
    m_dataOpen = unzOpenCurrentFile2(m_zip, &method, &level, 1) == UNZ_OK;
    return m_dataOpen;
}

bool ZipArchiveFile::OpenData(const ZipEntry& entry, uint64_t& dataStart) {
    if (!m_zip) return false;
    m_displacement = 0;
    if (!OpenCurrent()) {
        // minizip looked for the header at 0xFFFFFFFF: show it the real place,
        // which must lie inside the file before anything is computed from it.
        if (!entry.zip64LocalOffset || *entry.zip64LocalOffset >= m_fileSize) return false;
        m_displacement = *entry.zip64LocalOffset - kMarker32;
        if (!OpenCurrent()) {
            m_displacement = 0;
            return false;
        }
    }
    dataStart = unzGetCurrentFileZStreamPos64(m_zip) + m_displacement;
    if (dataStart > m_fileSize) {
        CloseData();
        return false;
    }
    return true;
}

void ZipArchiveFile::CloseData() {
    if (m_dataOpen) unzCloseCurrentFile(m_zip);
    m_dataOpen = false;
    m_displacement = 0;
}

long ZipArchiveFile::ReadAt(uint64_t at, void* buffer, size_t size) {
    if (!m_file) return -1;
    if (at >= m_fileSize) return 0;
    if (::fseeko(m_file, static_cast<off_t>(at), SEEK_SET) != 0) return -1;
    const size_t got = std::fread(buffer, 1, size, m_file);
    return got == 0 && std::ferror(m_file) ? -1 : static_cast<long>(got);
}

voidpf ZipArchiveFile::OpenFile(voidpf opaque, const void* name, int mode) {
    auto* self = static_cast<ZipArchiveFile*>(opaque);
    if (!name || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || self->m_file) return nullptr;
    self->m_file = std::fopen(static_cast<const char*>(name), "rbe");
    struct stat status {};
    if (self->m_file && ::fstat(::fileno(self->m_file), &status) == 0 && status.st_size > 0)
        self->m_fileSize = static_cast<uint64_t>(status.st_size);
    return self->m_file;
}

uLong ZipArchiveFile::ReadFile(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(std::fread(buffer, 1, size, static_cast<FILE*>(stream)));
}

// Zero bytes written tells minizip that the write failed; the archive is only read.
uLong ZipArchiveFile::WriteFile(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZipArchiveFile::TellFile(voidpf opaque, voidpf stream) {
    const off_t at = ::ftello(static_cast<FILE*>(stream));
    if (at < 0) return static_cast<ZPOS64_T>(-1);
    return static_cast<uint64_t>(at) - static_cast<ZipArchiveFile*>(opaque)->m_displacement;
}

// minizip's offsets come from the archive: each seek is computed unsigned and
// must fit fseeko's signed offset. A place past the end is allowed, as fseeko
// allows it (minizip skips a record's fields that way); reads there find nothing.
long ZipArchiveFile::SeekFile(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    const auto* self = static_cast<ZipArchiveFile*>(opaque);
    FILE* file = static_cast<FILE*>(stream);
    uint64_t target = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_CUR: {
            const off_t at = ::ftello(file);
            if (at < 0 || !MoveBy(static_cast<uint64_t>(at), offset, target)) return -1;
            break;
        }
        case ZLIB_FILEFUNC_SEEK_END:
            if (!MoveBy(self->m_fileSize, offset, target)) return -1;
            break;
        default: target = offset + self->m_displacement; break;  // modulo 2^64, undone by TellFile
    }
    if (target > kMaxFileOffset) return -1;
    return ::fseeko(file, static_cast<off_t>(target), SEEK_SET) == 0 ? 0 : -1;
}

int ZipArchiveFile::CloseFile(voidpf opaque, voidpf stream) {
    auto* self = static_cast<ZipArchiveFile*>(opaque);
    // Tells the destructor that the stream is gone.
    if (stream == self->m_file) self->m_file = nullptr;
    return std::fclose(static_cast<FILE*>(stream));
}

int ZipArchiveFile::FileError(voidpf, voidpf stream) { return std::ferror(static_cast<FILE*>(stream)); }
