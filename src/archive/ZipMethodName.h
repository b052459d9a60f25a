#pragma once
// Zip compression methods: which ones the decoders here read, and the names
// of the others for the player ("Deflate64", "Implode", ...).
#include <cstdint>
#include <string>

bool IsReadableZipMethod(uint16_t method);
// "method 42" for a number without a name.
std::string ZipMethodName(uint16_t method);
