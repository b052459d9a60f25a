/*
 * Produces zip archives for tests by two routes: minizip writes ordinary ones, and a byte-by-byte
 * writer makes zip64 ones whose headers can claim sizes that differ from the data. The
 * hand-written route collects local entries and central directory in two strings and joins them
 * before writing the file. An archive can also be altered afterwards by patching one size in its
 * directory. Time stamps are taken as local time, and a companion conversion gives the epoch
 * seconds to compare with extracted files.
 */
#include "install/TestZip.h"

#include <minizip/zip.h>

#include <zlib.h>

#include <ctime>
#include <fstream>
#include <iterator>

namespace {

// Little-endian, as zip requires: Put(out, 45, 2) appends 2D 00. Higher bytes that do not fit are
// dropped.
void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// In a 32-bit size or offset field this value tells a reader to take the real number from the
// zip64 extra field.
constexpr uint32_t kMarker32 = 0xFFFFFFFF;

}  // namespace

bool WriteTestZip(const std::filesystem::path& file, const std::vector<TestZipEntry>& entries) {
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const TestZipEntry& entry : entries) {
        zip_fileinfo info{};
        // minizip accepts the full year but counts months from 0, so March goes in as 2021 and 2.
        info.tmz_date.tm_year = static_cast<uInt>(entry.year);
        info.tmz_date.tm_mon = static_cast<uInt>(entry.month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(entry.day);
        info.tmz_date.tm_hour = static_cast<uInt>(entry.hour);
        info.tmz_date.tm_min = static_cast<uInt>(entry.minute);
        info.tmz_date.tm_sec = static_cast<uInt>(entry.second);
        // Bit 11 of the general purpose flags declares the name to be UTF-8; without it the same
        // raw bytes are stored unmarked.
        const uLong flags = entry.utf8Flag ? 0x800 : 0;
        const uInt extraBytes = static_cast<uInt>(entry.extra.size());
        // Once a step has failed, `ok` skips the calls for the remaining entries. Negative window
        // bits ask for raw deflate data without a zlib header, which is what zip entries hold.
        ok = ok && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, entry.extra.data(), extraBytes,
                                           entry.extra.data(), extraBytes, nullptr,
                                           entry.stored ? 0 : Z_DEFLATED,
                                           entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, entry.zip64 ? 1 : 0) == ZIP_OK;
        if (ok && !entry.bytes.empty())
            ok = zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose comes first in the condition so that it runs, and releases the handle, even after
    // an entry failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

long long EntryTime(const TestZipEntry& entry) {
    std::tm local{};
    // Unlike minizip, std::tm counts years from 1900: 2021 becomes 121.
    local.tm_year = entry.year - 1900;
    local.tm_mon = entry.month - 1;
    local.tm_mday = entry.day;
    local.tm_hour = entry.hour;
    local.tm_min = entry.minute;
    local.tm_sec = entry.second;
    // Lets mktime work out whether daylight saving applied on that date.
    local.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&local));
}

std::string UnicodePathField(const std::string& utf8Name, const std::string& nameCrcOf) {
    std::string field;
    // The length covers a version byte, a 4-byte CRC and the name, so a 10-byte name gives 15.
    // Readers use the CRC to check that the field belongs to the stored name; passing another name
    // as `nameCrcOf` makes it not match.
    Put(field, 0x7075, 2), Put(field, 5 + utf8Name.size(), 2), Put(field, 1, 1);
    Put(field, crc32(0, reinterpret_cast<const Bytef*>(nameCrcOf.data()), static_cast<uInt>(nameCrcOf.size())), 4);
    return field + utf8Name;
}

bool WriteZip64TestZip(const std::filesystem::path& file, const std::vector<TestZipEntry>& entries, bool offsetInZip64,
                       uint64_t declaredSize, bool realLocalSizes) {
    std::string out, central;
    for (const TestZipEntry& entry : entries) {
        const uint64_t offset = out.size(), size = entry.bytes.size();
        // A declared 5,000,000,000 gives a compressed size of 50,000,000, while the data written
        // stays the entry's own bytes.
        const uint64_t usize = declaredSize ? declaredSize : size, csize = declaredSize ? declaredSize / 100 : size;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), static_cast<uInt>(entry.bytes.size())));
        // Local header: version 4.5, stored, sizes in its own zip64 field (or in its own fields).
        Put(out, 0x04034b50, 4), Put(out, 45, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4), Put(out, crc, 4);
        if (realLocalSizes) {
            Put(out, csize, 4), Put(out, usize, 4), Put(out, entry.name.size(), 2), Put(out, 0, 2);
            out += entry.name;
        } else {
            // The extra length 20 is a 4-byte field header plus two 8-byte sizes. The zip64 field
            // puts the uncompressed size first, the reverse of the header's own order.
            Put(out, kMarker32, 4), Put(out, kMarker32, 4), Put(out, entry.name.size(), 2), Put(out, 20, 2);
            out += entry.name;
            Put(out, 1, 2), Put(out, 16, 2), Put(out, usize, 8), Put(out, csize, 8);
        }
        out += entry.bytes;
        std::string extra;
        Put(extra, usize, 8), Put(extra, csize, 8);
        // The zip64 field carries only values whose 32-bit fields hold the marker, so it is 24
        // bytes long with the offset and 16 without.
        if (offsetInZip64) Put(extra, offset, 8);
        Put(central, 0x02014b50, 4), Put(central, 45, 2), Put(central, 45, 2), Put(central, 0, 2), Put(central, 0, 2);
        Put(central, 0, 4), Put(central, crc, 4), Put(central, kMarker32, 4), Put(central, kMarker32, 4);
        Put(central, entry.name.size(), 2), Put(central, 4 + extra.size(), 2), Put(central, 0, 2), Put(central, 0, 2);
        Put(central, 0, 2), Put(central, 0, 4), Put(central, offsetInZip64 ? kMarker32 : offset, 4);
        central += entry.name;
        Put(central, 1, 2), Put(central, extra.size(), 2);
        central += extra;
    }
    const uint64_t centralAt = out.size();
    out += central;
    // An ordinary end record: the entry count has to fit in 2 bytes and the directory's position
    // in 4.
    Put(out, 0x06054b50, 4), Put(out, 0, 2), Put(out, 0, 2), Put(out, entries.size(), 2), Put(out, entries.size(), 2);
    Put(out, central.size(), 4), Put(out, centralAt, 4), Put(out, 0, 2);
    std::ofstream stream(file, std::ios::binary);
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(stream);
}

bool SetDeclaredSize(const std::filesystem::path& file, size_t index, uint32_t size) {
    std::string bytes;
    {
        // The inner block closes the input before the same file is opened again for writing.
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string signature("PK\x01\x02", 4);
    size_t at = bytes.find(signature);
    // Index 0 keeps the first match, and each further step looks past the last signature. The
    // count runs over the whole file, so entry data must not contain these four bytes.
    for (size_t i = 0; i < index && at != std::string::npos; ++i) at = bytes.find(signature, at + 4);
    if (at == std::string::npos || at + 28 > bytes.size()) return false;
    std::string value;
    Put(value, size, 4);
    // The uncompressed size sits 24 bytes into a directory record. Replacing 4 bytes with 4 keeps
    // all offsets valid, and the local header keeps its own size.
    bytes.replace(at + 24, 4, value);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
