#pragma once
// The memory an LZMA or xz zip entry makes its decoder take: the dictionary
// its header names, which liblzma allocates whole before the first byte
// (a hostile header names 4 GiB). Read from the first bytes of the entry's
// compressed data.
#include <cstdint>
#include <optional>
#include <string_view>

// What a package's decoder may take; 7-Zip's and xz's strongest presets use 64 MiB.
constexpr uint64_t kMaxDictionaryBytes = uint64_t{256} << 20;

// LZMA (14) and xz (95): the zip methods whose data names its dictionary.
bool NamesDictionary(uint16_t method);

// The dictionary of a zip LZMA entry (method 14) or of the first block of an
// xz entry (method 95); nothing when the bytes do not tell (too short, another
// method): the decoder then finds the data damaged on its own.
std::optional<uint64_t> DictionaryBytes(uint16_t method, std::string_view firstBytes);
