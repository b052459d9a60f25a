#pragma once
// Typed reads of one member of a JSON object: keys match without regard to ASCII
// case, and a missing member or one of another type leaves the target unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

struct cJSON;

namespace platform {
class Utf8ToAnsiConverter;
}

namespace jsonfields {

void ReadInt(const cJSON* object, const char* key, int32_t& target);
void ReadDouble(const cJSON* object, const char* key, double& target);
void ReadString(const cJSON* object, const char* key, std::string& target);

// The same reads of a member already found (null for a missing one). With a
// converter, a string is taken from UTF-8 into the ANSI code page.
void ReadIntValue(const cJSON* item, int32_t& target);
void ReadDoubleValue(const cJSON* item, double& target);
void ReadStringValue(const cJSON* item, std::string& target, platform::Utf8ToAnsiConverter* converter = nullptr);

// True when `key` equals `expected` without regard to ASCII case (the JSON
// library's member lookup); a null key matches nothing.
bool KeyEquals(const char* key, const char* expected);

// cJSON_ParseWithLengthOpts (null-terminated input required, `end` as there),
// one parse at a time: every parse writes the library's global error position,
// and answers are now parsed on the catalogue worker beside the UI thread.
cJSON* Parse(const char* text, size_t length, const char** end = nullptr);

// Integer part of a JSON number, truncated toward zero and clamped to 32 bits.
int32_t IntegerPart(double value);

}  // namespace jsonfields
