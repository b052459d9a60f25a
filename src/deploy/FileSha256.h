#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

// The SHA-256 of a file's content in lower-case hex, and its size. False when
// the file cannot be opened or read, or is not a regular file (`hex` is then
// empty).
bool FileSha256(const std::filesystem::path& file, std::string& hex, uint64_t& size);
