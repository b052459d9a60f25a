/*
 * Looks a method id up in one table that holds both its name and whether it can be decoded, so the
 * two answers come from the same row.
 */
#include "archive/ZipMethodName.h"

namespace {

struct Method {
    uint16_t id;
    const char* name;
    bool readable;
};

// The methods of the zip application note; libarchive decodes the readable ones.
constexpr Method kMethods[] = {
    {0, "stored", true},
    {1, "Shrink", false},
    {2, "Reduce", false},
    {3, "Reduce", false},
    {4, "Reduce", false},
    {5, "Reduce", false},
    {6, "Implode", false},
    {8, "Deflate", true},
    {9, "Deflate64", false},
    {10, "PKWARE DCL Implode", false},
    {12, "bzip2", true},
    {14, "LZMA", true},
    {16, "IBM z/OS CMPSC", false},
    {18, "IBM TERSE", false},
    {19, "IBM LZ77", false},
    {20, "zstd (old id)", false},
    {93, "zstd", true},
    {94, "MP3", false},
    {95, "xz", true},
    {96, "JPEG", false},
    {97, "WavPack", false},
    {98, "PPMd", true},
    {99, "AES", false},
};

// The ids have gaps, so they are compared and not used as an index. An id the table lacks, such as
// 7, gives null: IsReadableZipMethod then says false and ZipMethodName "method 7".
const Method* Find(uint16_t id) {
    for (const Method& method : kMethods)
        if (method.id == id) return &method;
    return nullptr;
}

}  // namespace

bool IsReadableZipMethod(uint16_t method) {
    const Method* found = Find(method);
    return found && found->readable;
}

std::string ZipMethodName(uint16_t method) {
    const Method* found = Find(method);
    return found ? found->name : "method " + std::to_string(method);
}
