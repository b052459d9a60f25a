#pragma once
// The little-endian numbers and the extra fields that central directory
// records and local headers share.
#include <cstdint>
#include <initializer_list>
#include <string>

// `count` bytes as a little-endian number.
uint64_t ZipLe(const unsigned char* bytes, int count);

// Reads an extra block: each of `zip64Values` that its header left at
// 0xFFFFFFFF takes the next value of the zip64 field (0x0001), in the order
// given; `unicodePath`, when given, takes the UTF-8 name of the Info-ZIP
// Unicode Path field (0x7075) when that field's CRC is `name`'s. Malformed
// fields are skipped.
void ReadZipExtra(const std::string& extra, const std::string& name,
                  std::initializer_list<uint64_t*> zip64Values, std::string* unicodePath);
